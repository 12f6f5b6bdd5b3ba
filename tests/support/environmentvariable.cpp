/*
 * Remembers a variable's old value before replacing it; the destructor writes that value back
 * through the same helper.
 */
#include "environmentvariable.h"

#include <QByteArray>
#include <QtGlobal>
#include <cstdlib>
#include <utility>

EnvironmentVariable::EnvironmentVariable(std::string name, const std::optional<std::string>& value)
    : name_(std::move(name)) {
  // Read before Put overwrites the value; an unset variable leaves previous_ empty, so the
  // destructor removes it again.
  if (const char* old = std::getenv(name_.c_str())) previous_ = old;
  Put(name_, value);
}

EnvironmentVariable::~EnvironmentVariable() { Put(name_, previous_); }

void EnvironmentVariable::Put(const std::string& name, const std::optional<std::string>& value) {
  // Qt's calls, so that the same code sets the variable on Windows.
  if (value) {
    qputenv(name.c_str(), QByteArray::fromStdString(*value));
  } else {
    qunsetenv(name.c_str());
  }
}
