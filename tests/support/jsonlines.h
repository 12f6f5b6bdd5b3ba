#pragma once

#include <QJsonObject>
#include <string>
#include <vector>

// The objects of a JSON-lines file (an operation log), one a line; none when the file is
// missing. A line that is not JSON, or a last line without its line end, fails the test.
std::vector<QJsonObject> JsonLines(const std::string& path);
