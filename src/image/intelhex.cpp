// The Intel HEX operations of DataContainer: LoadHex and SaveHex.

#include <algorithm>
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "image/datacontainer.h"
#include "image/hexdigit.h"

namespace {

// Stands as the first line of flash files; the programming operations look for it.
constexpr std::string_view SegmentMarker = ":020000020000FC";
constexpr std::string_view EndRecord = ":00000001FF";

enum RecordType : std::uint8_t {
  DataRecord = 0x00,
  ExtendedSegmentAddress = 0x02,
  StartSegmentAddress = 0x03,
  ExtendedLinearAddress = 0x04,
  StartLinearAddress = 0x05,
};

constexpr std::size_t CountPos = 1;
constexpr std::size_t AddressPos = 3;
constexpr std::size_t TypePos = 7;
constexpr std::size_t DataPos = 9;
constexpr std::uint32_t RecordBytes = 16;
constexpr std::uint64_t BlockSize = 0x10000;

// The two-digit field at pos; nothing when the line ends inside it or a digit is bad.
std::optional<std::uint8_t> ReadField(const std::string& line, std::size_t pos) {
  if (line.size() < pos + 2) {
    return std::nullopt;
  }
  const int high = HexDigitValue(line[pos]);
  const int low = HexDigitValue(line[pos + 1]);
  if (high < 0 || low < 0) {
    return std::nullopt;
  }
  return static_cast<std::uint8_t>(high * 16 + low);
}

enum class LineOutcome { Next, Stop, Fail };

// Reads the lines of one image, storing the data bytes into a container when it has one;
// keeps the address base of the extended address records and the highest end of a record.
class HexReader {
 public:
  explicit HexReader(DataContainer* image) : image_(image) {}

  // False when a line makes the load fail.
  bool ReadAll(const TextLines& lines);
  std::uint64_t Highest() const { return highest_; }

 private:
  LineOutcome Read(const std::string& line);
  LineOutcome ReadData(const std::string& line, std::uint8_t count, std::uint64_t address);
  LineOutcome ReadBase(const std::string& line, std::uint8_t count, std::uint8_t type);

  DataContainer* image_;
  std::uint64_t base_ = 0;
  std::uint64_t highest_ = 0;
};

bool HexReader::ReadAll(const TextLines& lines) {
  for (const std::string& line : lines) {
    const LineOutcome outcome = Read(line);
    if (outcome == LineOutcome::Fail) {
      return false;
    }
    if (outcome == LineOutcome::Stop) {
      break;
    }
  }
  return true;
}

LineOutcome HexReader::Read(const std::string& line) {
  if (!line.empty() && line[0] == ';') {
    return LineOutcome::Next;
  }
  if (line == SegmentMarker) {
    // Segment 0: the same as reading it as a record, and it keeps its meaning as marker.
    base_ = 0;
    return LineOutcome::Next;
  }
  if (line.empty() || line[0] != ':') {
    return LineOutcome::Fail;
  }
  const auto count = ReadField(line, CountPos);
  if (!count) {
    return LineOutcome::Fail;
  }
  if (*count == 0) {
    return LineOutcome::Stop;
  }
  const auto high = ReadField(line, AddressPos);
  const auto low = ReadField(line, AddressPos + 2);
  const auto type = ReadField(line, TypePos);
  if (!high || !low || !type) {
    return LineOutcome::Fail;
  }
  switch (*type) {
    case DataRecord:
      return ReadData(line, *count, std::uint64_t{*high} * 256 + *low);
    case ExtendedSegmentAddress:
    case ExtendedLinearAddress:
      return ReadBase(line, *count, *type);
    case StartSegmentAddress:
    case StartLinearAddress:
      return LineOutcome::Next;
    default:
      return LineOutcome::Fail;
  }
}

LineOutcome HexReader::ReadData(const std::string& line, std::uint8_t count,
                                std::uint64_t address) {
  const std::uint64_t start = base_ + address;
  if (start + count > DataContainer::MaxHexImage) {
    return LineOutcome::Fail;
  }
  for (std::uint32_t j = 0; j < count; ++j) {
    const auto byte = ReadField(line, DataPos + 2 * j);
    if (!byte) {
      return LineOutcome::Fail;
    }
    if (image_ != nullptr) {
      (*image_)[static_cast<std::uint32_t>(start + j)] = *byte;
    }
  }
  highest_ = std::max(highest_, start + count);
  return LineOutcome::Next;
}

LineOutcome HexReader::ReadBase(const std::string& line, std::uint8_t count, std::uint8_t type) {
  const auto high = ReadField(line, DataPos);
  const auto low = ReadField(line, DataPos + 2);
  if (count != 2 || !high || !low) {
    return LineOutcome::Fail;
  }
  const std::uint64_t value = std::uint64_t{*high} * 256 + *low;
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

bool DataContainer::LoadHex(const TextLines& lines) {
  Clear();
  // A first pass checks every line and finds the highest offset, so that the buffer grows
  // once (to the same capacity as step by step) instead of being copied for each step,
  // and a malformed file leaves the container as cleared.
  HexReader survey(nullptr);
  if (!survey.ReadAll(lines)) {
    return false;
  }
  GrowToHold(survey.Highest());
  HexReader reader(this);
  reader.ReadAll(lines);
  // The end of the highest record, not of the last one read: with records out of order
  // the last one may end lower, and the bytes above it would be neither written nor
  // verified, nor counted against the memory size.
  length_ = static_cast<std::uint32_t>(reader.Highest());
  return length_ != 0;
}

void DataContainer::SaveHex(TextLines& lines) const {
  lines.clear();
  if (length_ == 0) {
    return;
  }
  lines.reserve(length_ / RecordBytes + length_ / BlockSize + 2);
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
