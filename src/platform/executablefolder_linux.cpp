/*
 * Resolves the kernel's link to the running executable and drops the file name: /opt/app/prog
 * gives /opt/app.
 */
#include <filesystem>
#include <system_error>

#include "platform/executablefolder.h"

std::string ExecutableFolder() {
  std::error_code code;
  const std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", code);
  return code ? std::string(".") : exe.parent_path().string();
}
