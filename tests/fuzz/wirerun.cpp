#include "wirerun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "image/sourceimage.h"
#include "intelhexwriter.h"
#include "link/frames.h"
#include "operations/identification.h"
#include "sim/sharedserialdevice.h"

using namespace std::chrono_literals;
using Operation = WireScript::Operation;

namespace {
// A run on a damaged line may reach a dead end that only the watchdog ends: a short one
// keeps such runs fast. On a clean line no step may time out: a long one, so that only a
// host that loses its way ends by it.
constexpr std::chrono::milliseconds DamagedWatchDog = 20ms;
constexpr std::chrono::milliseconds CleanWatchDog = 10s;
// The loader answers at once; the signature query's waits need only let the reply be
// processed. Long enough on a clean line that four attempts cannot all miss it, even on
// a CI machine that stalls the sanitized build for a moment (a miss fails the run).
constexpr std::chrono::milliseconds DamagedSignatureWait = 3ms;
constexpr std::chrono::milliseconds CleanSignatureWait = 50ms;
// Both signature waits (after the prefix too) and the watchdog for the script's line.
ProtocolTimings TimingsFor(const WireScript& script) {
  const bool clean = script.Clean();
  ProtocolTimings timings;
  timings.PrefixPause = clean ? CleanSignatureWait : DamagedSignatureWait;
  timings.SignatureWait = timings.PrefixPause;
  timings.WatchDog = clean ? CleanWatchDog : DamagedWatchDog;
  return timings;
}

// No operation takes this long; one that does has lost its way (a hang).
constexpr std::chrono::seconds Patience = 60s;

// The bytes of a pattern: bits 0-1 of the pattern byte choose erased, zeros, counting or
// pseudo-random, the rest seeds it; salt makes another pattern of the same kind.
std::vector<std::uint8_t> Pattern(std::uint8_t pattern, std::size_t length, std::uint32_t salt) {
  std::vector<std::uint8_t> bytes(length);
  const std::uint32_t seed = (pattern >> 2) + salt;
  std::uint32_t state = seed * 2654435761u + 1;
  for (std::size_t i = 0; i < length; ++i) {
    switch (pattern & 3) {
      case 0:
        bytes[i] = 0xFF;
        break;
      case 1:
        bytes[i] = 0x00;
        break;
      case 2:
        bytes[i] = static_cast<std::uint8_t>(i + seed);
        break;
      default:
        state ^= state << 13;
        state ^= state >> 17;
        state ^= state << 5;
        bytes[i] = static_cast<std::uint8_t>(state);
    }
  }
  return bytes;
}

// Memory the device had before a write: unlike any image, so an unwritten byte shows.
std::vector<std::uint8_t> OldMemory(std::uint8_t pattern, std::size_t length) {
  return Pattern(static_cast<std::uint8_t>(pattern | 3), length, 0x9E37);
}

const char* OperationName(Operation op) {
  switch (op) {
    case Operation::WriteFlash:
      return "flash write";
    case Operation::WriteEeprom:
      return "EEPROM write";
    case Operation::ReadFlash:
      return "flash read";
    case Operation::ReadEeprom:
      return "EEPROM read";
    case Operation::VerifyFlash:
      return "flash verification";
    case Operation::VerifyEeprom:
      return "EEPROM verification";
    case Operation::Identify:
      return "identification";
  }
  return "?";
}

// The other loader on the bus (WireScale::SecondDevice): a small device whose memory no
// image has.
constexpr std::size_t SecondFlashSize = 256;
constexpr std::size_t SecondEepromSize = 16;
LoaderSetup SecondSetup() {
  LoaderSetup setup;
  setup.Address = WireScale::SecondAddress;
  setup.Signature = WireScale::SecondSignature;
  setup.DeviceName = "ATmega2560";
  setup.FlashSize = SecondFlashSize;
  setup.EepromSize = SecondEepromSize;
  setup.PageSize = 32;
  setup.Flash = OldMemory(0x5A, SecondFlashSize);
  setup.Eeprom = OldMemory(0xA5, SecondEepromSize);
  return setup;
}

std::size_t Covered(std::size_t length, std::size_t pageSize) {
  return (length + pageSize - 1) / pageSize * pageSize;
}
}  // namespace

WireRun::WireRun(const WireScript& script, std::string modelDirectory)
    : script_(script),
      modelDirectory_(std::move(modelDirectory)),
      transceiver_(port_, TimingsFor(script)) {
  const std::size_t flashSize = script_.FlashSize();
  const std::size_t length = script_.ImageLength();
  image_ = Pattern(script_.Pattern, length, 0);
  LoaderSetup setup;
  setup.Address = Address;
  setup.Signature = DeviceSignature;
  setup.DeviceName = "ATmega328P";
  setup.FlashSize = flashSize;
  setup.EepromSize = script_.EepromSize;
  setup.PageSize = script_.PageSize;
  switch (script_.Op) {
    case Operation::VerifyFlash:
    case Operation::VerifyEeprom: {
      // The memory the image describes: the image, erased beyond it.
      std::vector<std::uint8_t>& memory =
          script_.Op == Operation::VerifyFlash ? setup.Flash : setup.Eeprom;
      memory.assign(script_.Op == Operation::VerifyFlash ? flashSize : script_.EepromSize, 0xFF);
      std::copy(image_.begin(), image_.end(), memory.begin());
      if (script_.VerifyDiffers) {
        // A flash verification compares the pages the image covers, an EEPROM one the
        // image's own bytes (the rest of the EEPROM is the device's own).
        const std::size_t span =
            script_.Op == Operation::VerifyFlash ? Covered(length, script_.PageSize) : length;
        memory[(script_.Pattern * 7u + 3u) % span] ^= 0x10;
      }
      break;
    }
    default:
      setup.Flash = script_.Op == Operation::ReadFlash ? Pattern(script_.Pattern, flashSize, 1)
                                                       : OldMemory(script_.Pattern, flashSize);
      setup.Eeprom = script_.Op == Operation::ReadEeprom
                         ? Pattern(script_.Pattern, script_.EepromSize, 1)
                         : OldMemory(script_.Pattern, script_.EepromSize);
  }
  flashBefore_ = setup.Flash;
  eepromBefore_ = setup.Eeprom;
  line_ = std::make_shared<WireLine>(setup, SecondSetup(), script_);
}

WireRun::~WireRun() { port_.Close(); }

void WireRun::Execute() {
  std::shared_ptr<WireLine> line = line_;
  port_.SetDeviceFactory([line](const std::string&) { return ShareSerialDevice(line); });
  transceiver_.SetPortErrorReporter([](const std::string&) {});
  transceiver_.StopListening();
  LineOptions options;
  options.Echo = script_.Scale.Echo;
  port_.SetLineOptions(options);
  if (!transceiver_.Open("wire", 115200)) Fail("the port did not open");

  if (script_.Op == Operation::Identify) {
    CheckIdentification(IdentifyDevice(state_, transceiver_, shell_, Address, modelDirectory_));
  } else {
    Identify();
    StartOperation();
    if (!WaitForEnd()) Fail("the operation never ended");
    // The last send has reached the loader before its memory is looked at.
    port_.WaitSent();
    CheckOperation(VerifiedIfWritten(*shell_.Ended()));
  }
  port_.Close();
  // Chunk hand-overs queued before the close find it cancelled; let them go now.
  QCoreApplication::processEvents();
}

void WireRun::Identify() {
  PLC& device = state_.CurrentDevice;
  device.Sig = Signature(static_cast<std::uint32_t>(Address) << 24 | DeviceSignature);
  device.DeviceName = "ATmega328P";
  device.FlashSize = static_cast<std::int32_t>(script_.FlashSize());
  device.EepromSize = static_cast<std::int32_t>(script_.EepromSize);
  device.PageSize = static_cast<std::int32_t>(script_.PageSize);
  state_.Connected = true;
  state_.Source = ReadSourceImage(IntelHexText(image_, script_.Flash()), SourceFormat::IntelHex);
  state_.SourceName.clear();
  state_.FlashFileLoaded = script_.Flash();
  state_.EepromFileLoaded = !script_.Flash();
}

void WireRun::StartOperation() {
  switch (script_.Op) {
    case Operation::WriteFlash:
      operations_.WriteFlashButtonClick();
      return;
    case Operation::WriteEeprom:
      operations_.WriteEEPButtonClick();
      return;
    case Operation::ReadFlash:
      operations_.ReadFlashButtonClick();
      return;
    case Operation::ReadEeprom:
      operations_.ReadEEPButtonClick();
      return;
    case Operation::VerifyFlash:
      operations_.VerifyFlashButtonClick();
      return;
    case Operation::VerifyEeprom:
      operations_.VerifyEEPButtonClick();
      return;
    case Operation::Identify:
      return;
  }
}

bool WireRun::WaitForEnd() {
  if (shell_.Ended()) return true;
  QEventLoop loop;
  shell_.OnEnded = [&loop] { loop.quit(); };
  QTimer patience;
  patience.setSingleShot(true);
  QObject::connect(&patience, &QTimer::timeout, &loop, [&loop] { loop.quit(); });
  patience.start(Patience);
  loop.exec();
  shell_.OnEnded = nullptr;
  return shell_.Ended().has_value();
}

// A page block carries no page number: a request whose index the line damaged has the
// loader write a page's data in another page's place, and the write cannot tell. The
// verification that follows every write can: a flash write that ended well is verified
// on the same line, and the pair is judged. An unverified write may land wrong; a
// verified one never.
Outcome WireRun::VerifiedIfWritten(Outcome written) {
  if (script_.Op != Operation::WriteFlash || written != Outcome::Complete) return written;
  shell_.ClearEnded();
  operations_.VerifyFlashButtonClick();
  if (!WaitForEnd()) Fail("the verification after the write never ended");
  return *shell_.Ended();
}

bool WireRun::MemoryMatchesImage() const { return !script_.VerifyDiffers; }

void WireRun::CheckOperation(Outcome outcome) const {
  const bool verify = script_.Op == Operation::VerifyFlash || script_.Op == Operation::VerifyEeprom;
  if (script_.Clean()) {
    const Outcome ideal = verify && !MemoryMatchesImage() ? Outcome::DataDiffer : Outcome::Complete;
    if (outcome != ideal) {
      Fail("a clean line ended with outcome " + std::to_string(static_cast<int>(outcome)) + " (\"" +
           shell_.Status() + "\")");
    }
  }
  CheckSecondDevice(outcome);
  if (outcome != Outcome::Complete) return;
  // A flash write whose command code the line turned into that of an EEPROM write (the
  // loader takes "page" 0's first two bytes as the checksum of an empty EEPROM block and
  // is done) leaves the flash as it was: the verification that follows finds it.
  const std::vector<std::uint8_t> flash = line_->Flash();
  const std::vector<std::uint8_t> eeprom = line_->Eeprom();
  switch (script_.Op) {
    case Operation::WriteFlash:
      CheckWrite(flash, flashBefore_, script_.PageSize);
      return;
    case Operation::WriteEeprom:
      CheckWrite(eeprom, eepromBefore_, eeprom.size());
      return;
    case Operation::ReadFlash:
    case Operation::ReadEeprom: {
      const std::vector<std::uint8_t>& memory = script_.Op == Operation::ReadFlash ? flash : eeprom;
      const DataContainer& read = state_.ImageBuffer;
      if (read.Length() != memory.size() ||
          !std::equal(memory.begin(), memory.end(), read.Data())) {
        Fail("a read ended well with data the device does not hold");
      }
      return;
    }
    case Operation::VerifyFlash:
      CheckVerified(flash, Covered(image_.size(), script_.PageSize));
      return;
    case Operation::VerifyEeprom:
      CheckVerified(eeprom, image_.size());
      return;
    case Operation::Identify:
      return;
  }
}

// Every byte of the pages the image covers is the image's, erased past its end; a page
// beyond them may only have been erased (the page just past an image of whole pages is
// served as erased), else it is as it was; an EEPROM keeps its bytes past the image.
void WireRun::CheckWrite(const std::vector<std::uint8_t>& memory,
                         const std::vector<std::uint8_t>& before, std::size_t pageSize) const {
  const bool eeprom = script_.Op == Operation::WriteEeprom;
  const std::size_t covered = eeprom ? image_.size() : Covered(image_.size(), pageSize);
  for (std::size_t i = 0; i < covered; ++i) {
    const std::uint8_t expected = i < image_.size() ? image_[i] : 0xFF;
    if (memory[i] != expected) Fail("a write ended well, byte " + std::to_string(i) + " wrong");
  }
  for (std::size_t page = covered; page < memory.size(); page += pageSize) {
    const auto begin = memory.begin() + static_cast<std::ptrdiff_t>(page);
    const auto end =
        memory.begin() + static_cast<std::ptrdiff_t>(std::min(memory.size(), page + pageSize));
    const bool unchanged =
        std::equal(begin, end, before.begin() + static_cast<std::ptrdiff_t>(page));
    const bool erased =
        !eeprom && std::all_of(begin, end, [](std::uint8_t b) { return b == 0xFF; });
    if (!unchanged && !erased)
      Fail("a write ended well, page at " + std::to_string(page) + " changed");
  }
}

void WireRun::CheckVerified(const std::vector<std::uint8_t>& memory, std::size_t covered) const {
  for (std::size_t i = 0; i < covered; ++i) {
    const std::uint8_t expected = i < image_.size() ? image_[i] : 0xFF;
    if (memory[i] != expected)
      Fail("a verification found no difference where byte " + std::to_string(i) + " differs");
  }
}

// The other loader is never the one addressed: on a clean line it must not even have been
// woken, and an operation that ends well must have left its memory alone.
void WireRun::CheckSecondDevice(Outcome outcome) const {
  if (!script_.Scale.SecondDevice) return;
  if (script_.Clean() && line_->SecondFramesReceived() != 0) {
    Fail("a clean line woke the other device on the bus");
  }
  if ((script_.Clean() || outcome == Outcome::Complete) &&
      (line_->SecondFlash() != SecondSetup().Flash ||
       line_->SecondEeprom() != SecondSetup().Eeprom)) {
    Fail("the other device's memory changed");
  }
}

void WireRun::CheckIdentification(bool identified) const {
  const Signature& found = state_.CurrentDevice.Sig;
  if (identified && (found.Address() != Address || found.Value() != DeviceSignature))
    Fail("an identification named " + std::to_string(found.Address()) + "/" + found.ToHex());
  if (script_.Clean() && !identified) Fail("a clean line did not identify the device");
}

void WireRun::Fail(const std::string& what) const {
  std::fprintf(stderr, "wire_fuzzer: %s: %s (status \"%s\")\n", OperationName(script_.Op),
               what.c_str(), shell_.Status().c_str());
  std::abort();
}
