/*
 * Works on the path's text alone, without touching the file system.
 */
#include "app/fileextension.h"

#include <algorithm>
#include <cctype>

std::string FileExtension(const std::string& path) {
  const auto dot = path.rfind('.');
  if (dot == std::string::npos || path.find('/', dot) != std::string::npos) return {};
  // The dot is included: "fw.tar.gz" gives ".gz", and "fw." gives ".".
  return path.substr(dot);
}

std::string LowerCaseExtension(const std::string& path) {
  std::string extension = FileExtension(path);
  // std::tolower is undefined for negative values, hence the unsigned char parameter.
  std::transform(extension.begin(), extension.end(), extension.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return extension;
}
