/*
 * Writes an image as S-record lines in a fixed sequence: header, data, count, end. The image's
 * length decides the address width once, before any data record is made, so the data and end
 * records agree on it. One helper formats all the record kinds and works out their byte count and
 * checksum; the caller chooses only type, address width, address and data.
 */
#include "image/srecordwriter.h"

#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t RecordBytes = 16;

void AppendHexByte(std::string& text, std::uint8_t byte) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  text += Digits[byte >> 4];
  text += Digits[byte & 0x0F];
}

// One record: its type, the count of the bytes that follow (address, data, checksum),
// the address in addressBytes bytes, the data, and the ones' complement of the low byte
// of the sum of count, address and data.
std::string Record(char type, std::size_t addressBytes, std::uint32_t address,
                   const std::vector<std::uint8_t>& data) {
  // Must fit in one byte: a full record with a two-byte address gives 2 + 16 + 1 = 19, written as
  // 13.
  const auto count = static_cast<std::uint8_t>(addressBytes + data.size() + 1);
  std::string line = "S";
  line += type;
  AppendHexByte(line, count);
  unsigned sum = count;
  // Sends the highest address byte first. Testing before the decrement lets the unsigned index
  // stop after 0 instead of wrapping.
  for (std::size_t i = addressBytes; i-- > 0;) {
    const auto byte = static_cast<std::uint8_t>(address >> (8 * i));
    AppendHexByte(line, byte);
    sum += byte;
  }
  for (const std::uint8_t byte : data) {
    AppendHexByte(line, byte);
    sum += byte;
  }
  // For the header the sum is 3 + 0 + 0, so the checksum is FC and the line S0030000FC.
  AppendHexByte(line, static_cast<std::uint8_t>(~sum & 0xFF));
  return line;
}

struct AddressForm {
  char Data;
  char End;
  std::size_t Bytes;
};

AddressForm FormFor(std::uint32_t length) {
  // The limit is inclusive because the last byte of a 0x10000-byte image is at 0xFFFF, which still
  // fits in 16 bits.
  if (length <= 0x10000) return {'1', '9', 2};
  if (length <= 0x1000000) return {'2', '8', 3};
  return {'3', '7', 4};
}

}  // namespace

TextLines SRecordLines(const DataContainer& image) {
  const std::uint32_t length = image.Length();
  const AddressForm form = FormFor(length);
  TextLines lines;
  // The 4 covers the header, count and end records and a possible short last data record, which
  // the division drops.
  lines.reserve(length / RecordBytes + 4);
  lines.push_back(Record('0', 2, 0, {}));
  std::uint32_t records = 0;
  for (std::uint32_t address = 0; address < length; address += RecordBytes) {
    // For a length of 20, the second record starts at 16 and ends before 20, so it carries four
    // bytes.
    const std::uint32_t end = length - address < RecordBytes ? length : address + RecordBytes;
    std::vector<std::uint8_t> data;
    data.reserve(end - address);
    for (std::uint32_t at = address; at < end; ++at) data.push_back(image.At(at));
    lines.push_back(Record(form.Data, form.Bytes, address, data));
    ++records;
  }
  // An S5 count has two bytes; a full 1 MB image makes 65,536 records, one too many for it, and
  // takes S6. In both, the count travels in the address field.
  if (records <= 0xFFFF) {
    lines.push_back(Record('5', 2, records, {}));
  } else {
    lines.push_back(Record('6', 3, records, {}));
  }
  lines.push_back(Record(form.End, form.Bytes, 0, {}));
  return lines;
}
