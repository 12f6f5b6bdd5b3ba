#pragma once

#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

#include "image/textlines.h"

// The text rules shared by config.cfg, items.cfg, prefix.cfg, the model files and the
// simulated bus file: whole-file reading, name=value lookup, integer conversion.

// A file that cannot be opened; what() is "Cannot open file <path>", followed by
// " (<reason>)" when a reason is given.
class FileOpenError : public std::runtime_error {
 public:
  explicit FileOpenError(const std::string& path, const std::string& reason = {});
};

// The largest text file read: more than any image the HEX reader accepts can fill
// (16 MB of data is some 45 MB of Intel HEX text).
constexpr std::size_t MaxTextFileSize = 64u * 1024u * 1024u;

// A bad value in a message: between apostrophes, and cut after MaxQuotedLength
// characters with "..." so that a huge line cannot flood a terminal or a message box.
constexpr std::size_t MaxQuotedLength = 80;
std::string Quoted(const std::string& text);

// A text that is no integer; what() is "'<text>' is not a valid integer value", the text
// quoted by Quoted.
class ConversionError : public std::runtime_error {
 public:
  explicit ConversionError(const std::string& text);
};

// What a NUL character in a text file means: the end of the text (the configuration
// files' rule), or a character like any other, kept in its line so that a reader can
// refuse it (source files: a NUL there is damage, and the text after it still counts).
enum class NulCharacter { EndsText, Kept };

// Reads a whole file and splits it at CR LF, LF or CR; a line end at the very end
// makes no extra line; text after a NUL is ignored unless nul says Kept; a UTF-8
// byte-order mark at the start (as Windows editors write) is skipped. Throws
// FileOpenError when the file cannot be opened or read, is not a regular file, or is
// larger than MaxTextFileSize.
TextLines ReadTextFile(const std::string& path, NulCharacter nul = NulCharacter::EndsText);

// Why a save would be refused: the errno and the reason as a clause for "Cannot save to
// <path>: <reason>" ("it is not a regular file", "Permission denied"). True when set.
struct SaveProblem {
  int Error = 0;
  std::string Reason;
  explicit operator bool() const { return Error != 0; }
};

// Writes the lines, each followed by CR LF, to a temporary file beside path and renames
// it over path only when complete and flushed to disk, so a failed save never destroys
// the file that was there. False on any failure (nothing at path changed, the temporary
// file removed), with the reason in *problem when given and the errno in errno.
// A replaced file keeps its owner, group and permissions; a new one gets 0666 less the
// umask. A symbolic link at path (or on the way to it) is followed only when it belongs
// to us or to the owner of its folder (ResolveSaveTarget): the file it names is replaced,
// or made when it leads nowhere, and the link stays. Refused before anything is written:
// another user's link; an existing file that is not a regular file, is read-only for us
// or for everybody by its mode (so also for root), or belongs to another user when we
// are not root (its owner could not be kept); a folder that takes no new file.
bool WriteTextFile(const std::string& path, const TextLines& lines, SaveProblem* problem = nullptr);

// The same save for a file of any bytes (a binary image): the bytes exactly as given.
bool WriteFileBytes(const std::string& path, const std::string& bytes,
                    SaveProblem* problem = nullptr);

// What would refuse a save to path, checked by the rules of WriteTextFile before anything
// is written; none when it may go ahead. Lets a read refuse its FILE before it spends its
// time on the device.
SaveProblem SaveTargetProblem(const std::string& path);

// Splits text into lines by the same rules as ReadTextFile.
TextLines SplitLines(const std::string& text, NulCharacter nul = NulCharacter::EndsText);

// The name of a line: its text before the first "=", and empty without one.
std::string LineName(const std::string& line);

// The value of the first line whose name equals key ignoring letter case: the text
// after its first "=", exactly as written. Empty when no line matches.
std::string LookupValue(const TextLines& lines, const std::string& key);
// The same, but none when no line has the key (an empty value is still a value).
std::optional<std::string> FindValue(const TextLines& lines, const std::string& key);

// The key as lookups compare it: ASCII letters in lower case.
std::string FoldedKey(const std::string& key);

// Converts text to a 32-bit signed integer: blanks (spaces, tabs) before, then a signed
// decimal or hexadecimal after "$", "x", "X", "0x" or "0X" (no sign before a prefix);
// nothing after the digits, not even a blank. Decimal from -2147483648 to 2147483647.
// Hexadecimal up to 8 significant digits (leading zeros do not count: "$000000001" is 1),
// those from 80000000 up come out negative. A prefix without digits ("$", "0x"), an empty
// or blank text, any other character or a value out of range throws ConversionError
// with the text exactly as given.
std::int32_t StrToInt(const std::string& text);

// An integer stored as a byte keeps its low 8 bits.
inline std::uint8_t ToByte(std::int32_t value) { return static_cast<std::uint8_t>(value & 0xFF); }
