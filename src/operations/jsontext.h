#pragma once

#include <QJsonValue>
#include <string>

// Text is 8-bit: well-formed UTF-8 is kept as it is, any other byte is read as the
// Latin-1 character it stands for, so a JSON document or log line is always valid UTF-8
// and a name is written the same way in all of them.
QJsonValue JsonText(const std::string& text);
