/*
 * Answers questions about file formats from one table: the lookups by name, letter, extension and
 * format walk its rows in order and stop at the first match, so row order and unique keys matter.
 * Recognition by content stands apart from the table and tests fixed leading characters. Detection
 * joins the two, trying the name before the content. The dialog filter is generated from the same
 * rows, so a new row appears there by itself.
 */
#include "image/sourceformat.h"

#include <algorithm>
#include <cctype>
#include <string_view>

namespace {

std::string Lower(std::string text) {
  // The unsigned char parameter matters: std::tolower is undefined for negative values other than
  // EOF, which a plain char above 0x7F may become.
  std::transform(text.begin(), text.end(), text.begin(),
                 [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
  return text;
}

std::string Extension(const std::string& path) {
  const std::size_t slash = path.rfind('/');
  const std::size_t dot = path.rfind('.');
  // A dot before the last slash belongs to a folder name, so "a.b/file" has no extension.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return "";
  return Lower(path.substr(dot + 1));
}

std::string Patterns(const std::vector<std::string>& extensions) {
  std::string text;
  for (const std::string& extension : extensions) {
    if (!text.empty()) text += "; ";
    text += "*." + extension;
  }
  return text;
}

}  // namespace

const std::vector<SourceFormatInfo>& SourceFormats() {
  // Built once on the first call and kept until the program ends, so the references returned here
  // and by FormatTitle stay valid.
  static const std::vector<SourceFormatInfo> formats{
      {SourceFormat::IntelHex,
       "ihex",
       "Intel HEX format",
       {"hex", "eep", "ihex", "ihx"},
       'i',
       true},
      {SourceFormat::Binary, "bin", "Binary image", {"bin", "raw"}, 'r', true},
      {SourceFormat::SRecord,
       "srec",
       "Motorola S-record",
       {"srec", "s19", "s28", "s37", "mot"},
       's',
       true},
      // A program's file is made by its linker, not by reading a device.
      {SourceFormat::Elf, "elf", "ELF program", {"elf"}, 'e', false},
  };
  return formats;
}

const std::string& FormatTitle(SourceFormat format) {
  for (const SourceFormatInfo& info : SourceFormats()) {
    if (info.Format == format) return info.Title;
  }
  // A reference must refer to something, so a format without a row gets the first title.
  return SourceFormats().front().Title;
}

std::optional<SourceFormat> FormatNamed(const std::string& name) {
  const std::string lower = Lower(name);
  // An alias outside the table, whose own name for this format is "ihex".
  if (lower == "hex") return SourceFormat::IntelHex;
  for (const SourceFormatInfo& info : SourceFormats()) {
    if (info.Name == lower) return info.Format;
  }
  return std::nullopt;
}

std::optional<SourceFormat> FormatOfLetter(char letter) {
  for (const SourceFormatInfo& info : SourceFormats()) {
    // Compared exactly, so an upper-case letter finds nothing, unlike the names and extensions.
    if (info.Letter == letter) return info.Format;
  }
  return std::nullopt;
}

bool IsSavedFormat(SourceFormat format) {
  for (const SourceFormatInfo& info : SourceFormats()) {
    if (info.Format == format) return info.Saved;
  }
  return false;
}

std::optional<SourceFormat> FormatOfFileName(const std::string& path) {
  // Already in lower case, as the table's entries are; a path without an extension gives an empty
  // string, which no row lists.
  const std::string extension = Extension(path);
  for (const SourceFormatInfo& info : SourceFormats()) {
    if (std::find(info.Extensions.begin(), info.Extensions.end(), extension) !=
        info.Extensions.end())
      return info.Format;
  }
  return std::nullopt;
}

std::optional<SourceFormat> FormatOfContent(const std::string& bytes) {
  std::string_view text(bytes);
  // The literal is in two pieces because a hexadecimal escape takes every hexadecimal digit after
  // it: the E of ELF would otherwise become part of \x7F.
  if (text.starts_with("\x7F"
                       "ELF"))
    return SourceFormat::Elf;
  if (text.starts_with("\xEF\xBB\xBF")) text.remove_prefix(3);
  const std::size_t first = text.find_first_not_of(" \t\r\n");
  if (first == std::string_view::npos) return std::nullopt;
  // At least one character remains after this, so text[0] below is valid.
  text.remove_prefix(first);
  if (text[0] == ':' || text[0] == ';') return SourceFormat::IntelHex;
  if (text.size() >= 2 && text[0] == 'S' && std::isdigit(static_cast<unsigned char>(text[1])))
    return SourceFormat::SRecord;
  return std::nullopt;
}

SourceFormat DetectFormat(const std::string& path, const std::string& bytes) {
  // The name wins even when the content disagrees: a .bin file that starts with ":" is still read
  // as raw binary.
  if (const auto named = FormatOfFileName(path)) return *named;
  return FormatOfContent(bytes).value_or(SourceFormat::IntelHex);
}

std::string SourceFileFilter() {
  std::vector<std::string> every;
  std::string formats;
  for (const SourceFormatInfo& info : SourceFormats()) {
    every.insert(every.end(), info.Extensions.begin(), info.Extensions.end());
    // Each part starts with its own "|", so the final string needs no separator before formats:
    // "Source files|*.hex; *.eep ...|Intel HEX format|*.hex; ...".
    formats += "|" + info.Title + "|" + Patterns(info.Extensions);
  }
  return "Source files|" + Patterns(every) + formats + "|All files|*";
}
