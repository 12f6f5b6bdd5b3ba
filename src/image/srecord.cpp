// Motorola S-records. A reader of our own: the format is a few lines of rules, and
// libsrecord's general filter chains would cost a C++ library dependency for them.

#include <string>

#include "image/hexdigit.h"
#include "image/sourcereaders.h"
#include "image/textlines.h"

namespace {

constexpr char DosEndOfFile = '\x1A';

class Record {
 public:
  Record(const std::string& line, std::size_t number)
      : line_(line), where_("Line " + std::to_string(number)) {}

  const std::string& Where() const { return where_; }

  // Checks the frame, the length and the checksum; fills type and bytes.
  void Parse() {
    if (line_.size() < 2 || line_[0] != 'S' || line_[1] < '0' || line_[1] > '9')
      throw SourceFormatError(where_ + ": not an S-record (it must begin with S0 to S9)");
    type_ = line_[1] - '0';
    const int count = Byte(2);
    if (count < 3) throw SourceFormatError(where_ + ": record too short for its address");
    if (line_.size() < 4 + 2 * static_cast<std::size_t>(count))
      throw SourceFormatError(where_ + ": record cut short");
    for (std::size_t at = 4 + 2 * static_cast<std::size_t>(count); at < line_.size(); ++at) {
      if (line_[at] == DosEndOfFile) endsText_ = true;
      if (line_[at] != ' ' && line_[at] != '\t' && line_[at] != DosEndOfFile)
        throw SourceFormatError(where_ + ": text after the record");
    }
    unsigned sum = static_cast<unsigned>(count);
    for (int i = 0; i < count; ++i) {
      const int value = Byte(4 + 2 * static_cast<std::size_t>(i));
      if (i + 1 < count) {
        bytes_.push_back(static_cast<std::uint8_t>(value));
        sum += static_cast<unsigned>(value);
      } else if (((~sum) & 0xFFu) != static_cast<unsigned>(value)) {
        throw SourceFormatError(where_ + ": checksum error");
      }
    }
  }

  int Type() const { return type_; }
  // A Ctrl-Z after the record: the text ends with it.
  bool EndsText() const { return endsText_; }
  // The address of a record with an address of size bytes, and its data after it.
  std::uint32_t Address(std::size_t size) const {
    if (bytes_.size() < size)
      throw SourceFormatError(where_ + ": record too short for its address");
    std::uint32_t address = 0;
    for (std::size_t i = 0; i < size; ++i) address = address << 8 | bytes_[i];
    return address;
  }
  const std::vector<std::uint8_t>& Bytes() const { return bytes_; }

 private:
  int Byte(std::size_t at) const {
    if (at + 2 > line_.size()) throw SourceFormatError(where_ + ": record cut short");
    const int high = HexDigitValue(line_[at]);
    const int low = HexDigitValue(line_[at + 1]);
    if (high < 0 || low < 0) throw SourceFormatError(where_ + ": not a hexadecimal digit");
    return high * 16 + low;
  }

  const std::string& line_;
  std::string where_;
  int type_ = 0;
  bool endsText_ = false;
  std::vector<std::uint8_t> bytes_;
};

// The size of the address of each record type; 0 for S4, which no one uses.
constexpr std::size_t AddressSize[10] = {2, 2, 3, 4, 0, 2, 3, 4, 3, 2};

bool IsBlankOrEnd(const std::string& line) {
  return line.find_first_not_of(std::string(" \t") + DosEndOfFile) == std::string::npos;
}

// An S5 or S6 record: the count of data records sent before it, in a field of 16 or 24
// bits (compared modulo its size, for a writer that let it wrap).
void CheckCount(const Record& record, std::uint32_t count, std::uint32_t dataRecords) {
  const std::uint32_t field = record.Type() == 5 ? 0xFFFFu : 0xFFFFFFu;
  if (count != (dataRecords & field))
    throw SourceFormatError(record.Where() + ": the count record says " + std::to_string(count) +
                            " data records, the file has " + std::to_string(dataRecords) +
                            " before it");
}

}  // namespace

DataContainer ReadSRecordImage(const std::string& text, ByteSpans* set) {
  DataContainer image(std::uint32_t{0});
  bool data = false;
  std::uint32_t dataRecords = 0;
  const TextLines lines = SplitLines(text, NulCharacter::Kept);
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (IsBlankOrEnd(lines[i])) {
      // A Ctrl-Z alone ends the text, as an old DOS tool wrote it.
      if (lines[i].find(DosEndOfFile) != std::string::npos) break;
      continue;
    }
    Record record(lines[i], i + 1);
    record.Parse();
    const int type = record.Type();
    if (type == 4) throw SourceFormatError(record.Where() + ": record type S4 is not defined");
    const std::size_t size = AddressSize[type];
    const std::uint32_t address = record.Address(size);
    if (type >= 7) {
      if (!data) throw SourceFormatError(record.Where() + ": end record before any data");
      return image;
    }
    if (type == 5 || type == 6) CheckCount(record, address, dataRecords);
    if (type >= 1 && type <= 3) {
      const std::vector<std::uint8_t>& bytes = record.Bytes();
      PlaceBytes(image, address, bytes.data() + size, bytes.size() - size, record.Where(), set);
      data = data || bytes.size() > size;
      ++dataRecords;
    }
    if (record.EndsText()) break;
  }
  // Without an end record, a file cut at a line end cannot be told from a whole one; a
  // cut inside a record fails its length or its checksum, and a count record its count.
  if (!data) throw SourceFormatError("No S-record data in the file");
  return image;
}
