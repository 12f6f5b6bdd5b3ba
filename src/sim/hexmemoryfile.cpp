/*
 * Builds a memory image of fixed size from Intel HEX text. Each line is trimmed, decoded to bytes
 * and checked for length and checksum before its type decides what happens; address records move a
 * base that later data records add to their own offset. ReadHexMemory supplies the lines from a
 * file and puts the path before an error.
 */
#include "sim/hexmemoryfile.h"

#include "image/textfile.h"

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The bytes of one record line after its colon; false when a digit is not hexadecimal
// or the count is odd.
bool DecodeRecord(const std::string& line, std::vector<std::uint8_t>& bytes) {
  // The line must not be empty, or size() - 1 would wrap around; ParseHexMemory skips empty lines.
  if ((line.size() - 1) % 2 != 0) return false;
  bytes.clear();
  for (std::size_t i = 1; i + 1 < line.size(); i += 2) {
    const int high = HexDigit(line[i]);
    const int low = HexDigit(line[i + 1]);
    if (high < 0 || low < 0) return false;
    bytes.push_back(static_cast<std::uint8_t>(high << 4 | low));
  }
  return true;
}

std::string Trimmed(const std::string& line) {
  std::size_t end = line.size();
  while (end > 0 && (line[end - 1] == ' ' || line[end - 1] == '\t')) --end;
  std::size_t begin = 0;
  while (begin < end && (line[begin] == ' ' || line[begin] == '\t')) ++begin;
  return line.substr(begin, end - begin);
}

}  // namespace

bool ParseHexMemory(const std::vector<std::string>& lines, std::size_t size,
                    std::vector<std::uint8_t>& memory, std::string& error) {
  // Bytes that no record covers stay 0xFF, the state of erased flash.
  memory.assign(size, 0xFF);
  std::uint32_t base = 0;
  std::vector<std::uint8_t> bytes;
  for (std::size_t n = 0; n < lines.size(); ++n) {
    const std::string line = Trimmed(lines[n]);
    if (line.empty()) continue;
    const std::string where = "line " + std::to_string(n + 1) + ": ";
    // Count, two address bytes, type and checksum make five bytes besides the data:
    // ":0100000005FA" decodes to 6 bytes, 5 + 1.
    if (line[0] != ':' || !DecodeRecord(line, bytes) || bytes.size() < 5 ||
        bytes.size() != 5u + bytes[0]) {
      error = where + "not an Intel HEX record";
      return false;
    }
    unsigned sum = 0;
    // The checksum byte is part of the sum, which must end in 00: 01 + 05 + FA = 0x100.
    for (std::uint8_t b : bytes) sum += b;
    if ((sum & 0xFF) != 0) {
      error = where + "record checksum error";
      return false;
    }
    const std::size_t count = bytes[0];
    const std::uint32_t offset = static_cast<std::uint32_t>(bytes[1] << 8 | bytes[2]);
    const std::uint8_t* data = bytes.data() + 4;
    switch (bytes[3]) {
      case 0x00:
        for (std::size_t i = 0; i < count; ++i) {
          const std::size_t address = base + offset + i;
          if (address >= size) {
            error =
                where + "data beyond the end of the memory (" + std::to_string(size) + " bytes)";
            return false;
          }
          memory[address] = data[i];
        }
        break;
      case 0x01:
        // Lines after the end record are not looked at.
        return true;
      case 0x02:
      case 0x04:
        if (count != 2) {
          error = where + "address record of wrong length";
          return false;
        }
        // Type 02 gives a segment, type 04 the upper 16 bits: data 10 00 in the first and 00 01 in
        // the second both give 0x10000.
        base = static_cast<std::uint32_t>(data[0] << 8 | data[1]) << (bytes[3] == 0x02 ? 4 : 16);
        break;
      case 0x03:
      case 0x05:
        break;
      default:
        error = where + "unknown record type";
        return false;
    }
  }
  // A text without an end record is accepted too.
  return true;
}

bool ReadHexMemory(const std::string& path, std::size_t size, std::vector<std::uint8_t>& memory,
                   std::string& error) {
  TextLines lines;
  try {
    lines = ReadTextFile(path);
  } catch (const FileOpenError& e) {
    error = e.what();
    return false;
  }
  if (!ParseHexMemory(lines, size, memory, error)) {
    error = path + ", " + error;
    return false;
  }
  return true;
}
