/*
 * Reads the file whole and parses it line by line; faults are non-fatal expectations, so the
 * remaining lines are still returned.
 */
#include "jsonlines.h"

#include <gtest/gtest.h>

#include <QJsonDocument>
#include <filesystem>

#include "testfiles.h"

std::vector<QJsonObject> JsonLines(const std::string& path) {
  std::vector<QJsonObject> entries;
  const std::string text = std::filesystem::exists(path) ? ReadFile(path) : "";
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1) {
    QJsonParseError error{};
    const QJsonDocument line =
        QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(start, end - start)), &error);
    EXPECT_EQ(error.error, QJsonParseError::NoError) << text.substr(start, end - start);
    entries.push_back(line.object());
  }
  // start sits just past the last '\n', so leftover text is an unfinished line; empty text passes.
  EXPECT_EQ(start, text.size()) << "the last line has no line end";
  return entries;
}
