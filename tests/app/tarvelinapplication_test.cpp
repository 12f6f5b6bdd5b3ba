/*
 * Checks that DeliverReportingErrors hands back the handler's result when nothing is thrown, and
 * otherwise returns false and passes one text to the reporter.
 */
#include "app/tarvelinapplication.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <string>
#include <vector>

namespace {

// An error escaping an event handler is shown, and the program goes on.
TEST(TarvelinApplicationTest, ErrorEscapingAHandlerIsReportedAndSwallowed) {
  std::vector<std::string> reported;
  const ErrorReporter report = [&](const std::string& text) { reported.push_back(text); };
  EXPECT_TRUE(DeliverReportingErrors([] { return true; }, report));
  EXPECT_TRUE(reported.empty());
  EXPECT_FALSE(
      DeliverReportingErrors([]() -> bool { throw std::runtime_error("disk on fire"); }, report));
  // An int is no std::exception and carries no text, hence the fixed words expected below.
  EXPECT_FALSE(DeliverReportingErrors([]() -> bool { throw 42; }, report));
  EXPECT_EQ(reported, (std::vector<std::string>{"disk on fire", "Unknown error"}));
}

}  // namespace
