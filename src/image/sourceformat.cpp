#include "image/sourceformat.h"

#include <algorithm>
#include <array>
#include <cctype>
#include <utility>

namespace {

std::string Lower(std::string text) {
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot + 1));
}

}  // namespace

std::optional<SourceFormat> FormatNamed(const std::string& name) {
  static const std::array<std::pair<const char*, SourceFormat>, 5> names{{
      {"ihex", SourceFormat::IntelHex},
      {"hex", SourceFormat::IntelHex},
      {"bin", SourceFormat::Binary},
      {"srec", SourceFormat::SRecord},
      {"elf", SourceFormat::Elf},
  }};
  for (const auto& [text, format] : names) {
    if (Lower(name) == text) return format;
  }
  return std::nullopt;
}

SourceFormat FormatOfFileName(const std::string& path) {
  const std::string extension = Extension(path);
  if (extension == "bin") return SourceFormat::Binary;
  if (extension == "srec" || extension == "s19" || extension == "s28" || extension == "s37" ||
      extension == "mot")
    return SourceFormat::SRecord;
  if (extension == "elf") return SourceFormat::Elf;
  return SourceFormat::IntelHex;
}

void PlaceBytes(MemoryImage& image, std::uint64_t address, const std::uint8_t* data,
                std::size_t count, const std::string& where) {
  if (count == 0) return;
  if (address >= MaxSourceImage || count > MaxSourceImage - address)
    throw SourceFormatError(where + ": data beyond the 16 MB an image may reach");
  const std::size_t end = static_cast<std::size_t>(address) + count;
  if (image.size() < end) image.resize(end, 0xFF);
  std::copy(data, data + count, image.begin() + static_cast<std::ptrdiff_t>(address));
}

MemoryImage ReadBinaryImage(const std::string& bytes) {
  if (bytes.empty()) throw SourceFormatError("Offset 0: the file is empty");
  MemoryImage image;
  PlaceBytes(image, 0, reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size(),
             "Offset 0");
  return image;
}
