#include <gtest/gtest.h>

#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "clitestsupport.h"

namespace {

// The manual page as a reader sees its words: roff's escaped hyphen "\-" is a plain "-".
std::string ManualPageText() {
  std::ifstream in(TARVELIN_TEST_DATA "/../../packaging/tarvelin-cli.1");
  std::stringstream text;
  text << in.rdbuf();
  std::string page = text.str();
  for (std::size_t at = page.find("\\-"); at != std::string::npos; at = page.find("\\-", at)) {
    page.erase(at, 1);
  }
  return page;
}

std::set<std::string> Matches(const std::string& text, const std::regex& pattern) {
  std::set<std::string> found;
  for (auto it = std::sregex_iterator(text.begin(), text.end(), pattern);
       it != std::sregex_iterator(); ++it) {
    found.insert((*it)[1].str());
  }
  return found;
}

// The page is written by hand; a new option or exit code of the program must reach it.
TEST(CliManualPage, NamesEveryOptionCommandAndExitStatusOfTheHelp) {
  TempDir dir;
  const CliResult help = RunCli(dir.Path(), {"--help"});
  ASSERT_EQ(help.ExitCode, 0) << help.Err;
  const std::string page = ManualPageText();
  ASSERT_FALSE(page.empty());

  const std::set<std::string> options = Matches(help.Out, std::regex(R"((--[a-z][a-z-]*))"));
  ASSERT_GT(options.size(), 10U);
  for (const std::string& option : options) {
    EXPECT_NE(page.find(option), std::string::npos) << option << " is missing from tarvelin-cli.1";
  }
  // The options that have a letter only (-U), and the letters of the others.
  for (const std::string& option : Matches(help.Out, std::regex(R"(\n  (-[A-Za-z])[ ,])"))) {
    EXPECT_TRUE(std::regex_search(page, std::regex("\n\\.B[RI]? " + option + "[ \n]")))
        << option << " is missing from tarvelin-cli.1";
  }
  const std::set<std::string> commands =
      Matches(help.Out, std::regex(R"(\n  ([a-z]+(?:-[a-z]+)?) )"));
  for (const std::string& command : commands) {
    EXPECT_TRUE(page.find("\n.B " + command) != std::string::npos ||
                page.find("\n.BI " + command) != std::string::npos)
        << "command " << command << " is missing from tarvelin-cli.1";
  }
  // The exit codes of --help stand as "  N  name: meaning"; the page's table as "N\t".
  const std::set<std::string> codes = Matches(help.Out, std::regex(R"(\n +(\d+) )"));
  ASSERT_GT(codes.size(), 10U);
  for (const std::string& code : codes) {
    EXPECT_NE(page.find("\n" + code + "\t"), std::string::npos)
        << "exit status " << code << " is missing from tarvelin-cli.1";
  }
}

}  // namespace
