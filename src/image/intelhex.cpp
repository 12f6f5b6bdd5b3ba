// The Intel HEX operations of DataContainer: LoadHex and SaveHex.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

#include "image/datacontainer.h"
#include "image/hexdigit.h"

namespace {

constexpr std::string_view EndRecord = ":00000001FF";

enum RecordType : std::uint8_t {
  DataRecord = 0x00,
  EndOfFile = 0x01,
  ExtendedSegmentAddress = 0x02,
  StartSegmentAddress = 0x03,
  ExtendedLinearAddress = 0x04,
  StartLinearAddress = 0x05,
};

constexpr std::size_t CountPos = 1;
constexpr std::size_t AddressPos = 3;
constexpr std::size_t TypePos = 7;
constexpr std::size_t DataPos = 9;
// Start character, count, address, type and checksum: a record without data.
constexpr std::size_t EmptyRecordLength = 11;
constexpr std::uint32_t RecordBytes = 16;
constexpr std::uint64_t BlockSize = 0x10000;

// The two-digit field at pos of a line whose digits have been checked.
std::uint8_t Field(const std::string& line, std::size_t pos) {
  return static_cast<std::uint8_t>(HexDigitValue(line[pos]) * 16 + HexDigitValue(line[pos + 1]));
}

bool IsBlank(char c) { return c == ' ' || c == '\t'; }

constexpr char DosEndOfFile = '\x1A';

enum class LineOutcome { Next, End, Fail };

// Reads the lines of one image, storing the data bytes into a container when it has one;
// keeps the address base of the extended address records and the highest end of a record.
// Every record must be whole, with a right checksum, and the end record must come: a
// file damaged or cut short is refused, not programmed in part.
class HexReader {
 public:
  explicit HexReader(DataContainer* image, ByteSpans* set = nullptr) : image_(image), set_(set) {}

  // False when a line makes the load fail or the end record is missing; Problem() says
  // why, naming the line.
  bool ReadAll(const TextLines& lines);
  std::uint64_t Highest() const { return highest_; }
  const std::string& Problem() const { return problem_; }

 private:
  LineOutcome Read(const std::string& line);
  // The record's own faults: digits, length, checksum. Nothing when it is whole.
  std::optional<std::string> RecordProblem(const std::string& line) const;
  LineOutcome ReadData(const std::string& line, std::uint8_t count, std::uint64_t address);
  LineOutcome ReadBase(const std::string& line, std::uint8_t count, std::uint8_t type);
  LineOutcome Fail(std::string what) {
    problem_ = std::move(what);
    return LineOutcome::Fail;
  }

  DataContainer* image_;
  ByteSpans* set_;
  std::uint64_t base_ = 0;
  std::uint64_t highest_ = 0;
  std::string problem_;
};

bool HexReader::ReadAll(const TextLines& lines) {
  for (std::size_t index = 0; index < lines.size(); ++index) {
    const LineOutcome outcome = Read(lines[index]);
    if (outcome == LineOutcome::Fail) {
      problem_ = "Line " + std::to_string(index + 1) + ": " + problem_;
      return false;
    }
    // Whatever follows the end record is not part of the image.
    if (outcome == LineOutcome::End) {
      return true;
    }
  }
  problem_ = "No end record: the file may be truncated";
  return false;
}

LineOutcome HexReader::Read(const std::string& line) {
  // A NUL is no text: a reader that stopped at it would take half a file for all of it.
  if (line.find('\0') != std::string::npos) {
    return Fail("NUL character");
  }
  if (!line.empty() && line[0] == ';') {
    return LineOutcome::Next;
  }
  if (line.empty()) {
    return Fail("empty line");
  }
  if (line[0] != ':') {
    return Fail("not an Intel HEX record");
  }
  if (const auto problem = RecordProblem(line)) {
    return Fail(*problem);
  }
  const std::uint8_t count = Field(line, CountPos);
  const std::uint8_t type = Field(line, TypePos);
  switch (type) {
    case DataRecord:
      return ReadData(line, count,
                      std::uint64_t{Field(line, AddressPos)} * 256 + Field(line, AddressPos + 2));
    case EndOfFile:
      return count == 0 ? LineOutcome::End : Fail("end record with data");
    case ExtendedSegmentAddress:
    case ExtendedLinearAddress:
      return ReadBase(line, count, type);
    case StartSegmentAddress:
    case StartLinearAddress:
      return LineOutcome::Next;
    default: {
      std::string text = "unknown record type ";
      text += line.substr(TypePos, 2);
      return Fail(text);
    }
  }
}

std::optional<std::string> HexReader::RecordProblem(const std::string& line) const {
  const auto IsDigit = [&](std::size_t pos) { return HexDigitValue(line[pos]) >= 0; };
  // The count first: it says how long the record is.
  for (std::size_t pos = CountPos; pos < CountPos + 2 && pos < line.size(); ++pos) {
    if (!IsDigit(pos)) return "not a hexadecimal digit";
  }
  if (line.size() < CountPos + 2) return "record cut short";
  const std::size_t length = EmptyRecordLength + 2 * std::size_t{Field(line, CountPos)};
  for (std::size_t pos = CountPos + 2; pos < length && pos < line.size(); ++pos) {
    if (!IsDigit(pos)) return "not a hexadecimal digit";
  }
  if (line.size() < length) return "record cut short";
  // Old DOS tools close the text with a Ctrl-Z, on the end record's line.
  const bool endRecord = Field(line, TypePos) == EndOfFile;
  for (std::size_t pos = length; pos < line.size(); ++pos) {
    // Two records run together on one line would lose the second one.
    if (!IsBlank(line[pos]) && !(endRecord && line[pos] == DosEndOfFile))
      return "text after the checksum";
  }
  unsigned sum = 0;
  for (std::size_t pos = CountPos; pos < length; pos += 2) sum += Field(line, pos);
  if ((sum & 0xFF) != 0) return "checksum error";
  return std::nullopt;
}

LineOutcome HexReader::ReadData(const std::string& line, std::uint8_t count,
                                std::uint64_t address) {
  const std::uint64_t start = base_ + address;
  if (start + count > DataContainer::MaxHexImage) {
    return Fail("data beyond " + std::to_string(DataContainer::MaxHexImage >> 20) + " MB");
  }
  if (image_ != nullptr) {
    for (std::uint32_t j = 0; j < count; ++j) {
      (*image_)[static_cast<std::uint32_t>(start + j)] = Field(line, DataPos + 2 * j);
    }
  }
  if (count != 0) highest_ = std::max(highest_, start + count);
  if (set_ != nullptr) set_->Add(start, start + count);
  return LineOutcome::Next;
}

LineOutcome HexReader::ReadBase(const std::string& line, std::uint8_t count, std::uint8_t type) {
  if (count != 2) {
    return Fail("address record of " + std::to_string(count) + " bytes");
  }
  const std::uint64_t value = std::uint64_t{Field(line, DataPos)} * 256 + Field(line, DataPos + 2);
  base_ = type == ExtendedSegmentAddress ? value * 16 : value * BlockSize;
  return LineOutcome::Next;
}

void AppendHexByte(std::string& text, std::uint8_t byte) {
  static constexpr char Digits[] = "0123456789ABCDEF";
  text += Digits[byte >> 4];
  text += Digits[byte & 0x0F];
}

// One record line with its checksum: the two's complement of the low byte of the sum of
// the count, address, type and data bytes.
template <std::size_t N>
std::string FormatRecord(std::uint8_t type, std::uint16_t address,
                         const std::array<std::uint8_t, N>& data) {
  const auto high = static_cast<std::uint8_t>(address >> 8);
  const auto low = static_cast<std::uint8_t>(address & 0xFF);
  std::uint32_t sum = static_cast<std::uint32_t>(N) + high + low + type;
  std::string line = ":";
  line.reserve(11 + 2 * N);
  AppendHexByte(line, static_cast<std::uint8_t>(N));
  AppendHexByte(line, high);
  AppendHexByte(line, low);
  AppendHexByte(line, type);
  for (const std::uint8_t byte : data) {
    AppendHexByte(line, byte);
    sum += byte;
  }
  AppendHexByte(line, static_cast<std::uint8_t>((0x100 - (sum & 0xFF)) & 0xFF));
  return line;
}

}  // namespace

bool DataContainer::LoadHex(const TextLines& lines, std::string* problem, ByteSpans* set) {
  Clear();
  // A first pass checks every line and finds the highest offset, so that the buffer grows
  // once (to the same capacity as step by step) instead of being copied for each step,
  // and a malformed file leaves the container as cleared.
  HexReader survey(nullptr);
  if (!survey.ReadAll(lines)) {
    if (problem != nullptr) *problem = survey.Problem();
    return false;
  }
  GrowToHold(survey.Highest());
  HexReader reader(this, set);
  reader.ReadAll(lines);
  // The end of the highest record, not of the last one read: with records out of order
  // the last one may end lower, and the bytes above it would be neither written nor
  // verified, nor counted against the memory size.
  length_ = static_cast<std::uint32_t>(reader.Highest());
  if (length_ == 0 && problem != nullptr) *problem = "The file holds no data";
  return length_ != 0;
}

void DataContainer::SaveHex(TextLines& lines, HexMarker marker) const {
  lines.clear();
  if (length_ == 0) {
    return;
  }
  lines.reserve(length_ / RecordBytes + length_ / BlockSize + 3);
  if (marker == HexMarker::FlashSegmentRecord) {
    lines.push_back(FormatRecord(ExtendedSegmentAddress, 0, std::array<std::uint8_t, 2>{0, 0}));
  }
  for (std::uint64_t address = 0; address < length_; address += RecordBytes) {
    if (address != 0 && address % BlockSize == 0) {
      const auto upper = static_cast<std::uint16_t>(address / BlockSize);
      const std::array<std::uint8_t, 2> base{static_cast<std::uint8_t>(upper >> 8),
                                             static_cast<std::uint8_t>(upper & 0xFF)};
      lines.push_back(FormatRecord(ExtendedLinearAddress, 0, base));
    }
    std::array<std::uint8_t, RecordBytes> data;
    for (std::uint32_t i = 0; i < RecordBytes; ++i) {
      data[i] = At(address + i);
    }
    lines.push_back(FormatRecord(DataRecord, static_cast<std::uint16_t>(address & 0xFFFF), data));
  }
  lines.emplace_back(EndRecord);
}
