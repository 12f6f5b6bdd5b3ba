#pragma once

#include <optional>
#include <string>

// Sets (or, with no value, removes) an environment variable until it goes out of scope,
// then puts back what was there. The environment is the process's: use it only where no
// other thread reads it.
class EnvironmentVariable {
 public:
  EnvironmentVariable(std::string name, const std::optional<std::string>& value);
  ~EnvironmentVariable();
  EnvironmentVariable(const EnvironmentVariable&) = delete;
  EnvironmentVariable& operator=(const EnvironmentVariable&) = delete;

 private:
  static void Put(const std::string& name, const std::optional<std::string>& value);

  std::string name_;
  std::optional<std::string> previous_;
};
