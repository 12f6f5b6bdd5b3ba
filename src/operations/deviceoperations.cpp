/*
 * Carries out the write, read and verify commands for flash and EEPROM. A command makes its checks
 * first, then BeginOperation disables the commands, the device is asked for its signature again,
 * and the first frame goes out. After that the click returns, and the active frame and data
 * handlers carry the operation on as replies come in. They share the ProgramState, above all
 * ImageBuffer, PageBuffer and CurrentDevice. The handlers must be active before the first frame is
 * sent, because the reply goes to them.
 */
#include "operations/deviceoperations.h"

#include <string>

#include "operations/answeringaddress.h"
#include "operations/exchange.h"
#include "operations/hextext.h"
#include "operations/modelcheck.h"
#include "operations/sourcekind.h"

namespace {

// "bytes 0x0010-0x001F, 0x0040-0x004F": the runs a file sets.
std::string SetBytesText(const ByteSpans& set) {
  std::string text;
  for (const ByteSpan& span : set.Spans()) {
    text += text.empty() ? "bytes " : ", ";
    text += "0x" + HexText(static_cast<std::uint32_t>(span.Begin));
    // End is one past the run: 0x10 to 0x20 reads 0x0010-0x001F, and a run of one byte shows only
    // its address.
    if (span.End - span.Begin > 1)
      text += "-0x" + HexText(static_cast<std::uint32_t>(span.End - 1));
  }
  return "the file sets " + text;
}
constexpr int NoProgress = -1;
constexpr int EepromSteps = 4;
constexpr int SignatureMatchedProgress = 1;
constexpr int CommandSentProgress = 2;
}  // namespace

// context_ refers to *exchange_ and the handlers are built from context_, so the class must
// declare them in this order: members are initialized in declaration order, whatever this list
// says.
DeviceOperations::DeviceOperations(ProgramState& state, Transceiver& transceiver, Shell& shell)
    : state_(state),
      transceiver_(transceiver),
      shell_(shell),
      exchange_(std::make_unique<Exchange>(state, transceiver, shell_)),
      context_{state, transceiver, shell_, *exchange_},
      writeFlashFrameHandler_(context_),
      writeEEPFrameHandler_(context_),
      readFlashFrameHandler_(context_),
      readEEPFrameHandler_(context_),
      readFlashDataHandler_(context_),
      readEEPDataHandler_(context_),
      verifyFlashDataHandler_(context_),
      verifyEEPDataHandler_(context_),
      mergeEEPDataHandler_(context_, writeEEPFrameHandler_) {}

DeviceOperations::~DeviceOperations() = default;

void DeviceOperations::WriteFlashButtonClick() {
  shell_.BeginRecord();
  exchange_->BeginResult();
  if (!Accepted(FlashModelProblem(state_.CurrentDevice, true))) return;
  if (!PrepareImage(MemoryKind::Flash, state_.CurrentDevice.FlashSize)) return;
  if (!ConfirmWrite(true)) return;
  const std::uint32_t length = state_.ImageBuffer.Length();
  const auto pageSize = static_cast<std::uint32_t>(state_.CurrentDevice.PageSize);
  // The bar gets one step more than there are full pages: 300 bytes in 128-byte pages give 300 /
  // 128 + 1 = 3, and 256 bytes give 3 as well.
  BeginOperation(static_cast<int>(length / pageSize + 1));
  if (!DeviceStillThere()) return;
  transceiver_.PauseOnLine(transceiver_.Timings().StartPause);
  exchange_->SetActiveFrameHandler(&writeFlashFrameHandler_);
  writeFlashFrameHandler_.BeginWrite();
  // The command carries the index of the last page, not a page count: 256 bytes in 128-byte pages
  // give 255 / 128 = 1, and 257 bytes give 2.
  SendStartCommand(CMD_WRITE_FLASH, static_cast<std::int32_t>((length - 1) / pageSize), NoProgress);
}

void DeviceOperations::WriteEEPButtonClick() {
  shell_.BeginRecord();
  exchange_->BeginResult();
  if (!Accepted(EepromModelProblem(state_.CurrentDevice))) return;
  if (!PrepareImage(MemoryKind::Eeprom, state_.CurrentDevice.EepromSize)) return;
  const std::uint32_t length = state_.ImageBuffer.Length();
  if (!Accepted(EepromImageProblem(length))) return;
  if (!ConfirmWrite(false)) return;
  // A file that leaves bytes unset below its end would have them written as 0xFF: the
  // EEPROM is read first and the file's bytes put onto what it holds.
  const bool merge = !state_.Source.Eeprom.Set.Whole();
  BeginOperation(merge ? MergeEEPDataHandler::ReadSteps + EepromSteps : EepromSteps);
  if (!DeviceStillThere()) return;
  if (merge) {
    exchange_->Result().EepromMerged = true;
    const std::string text = "Reading the EEPROM first, to keep the bytes the file does not set";
    exchange_->SetStatusText(text);
    exchange_->ShowDetail(text + " (" + SetBytesText(state_.Source.Eeprom.Set) + ")");
    // The buffer now takes the device's bytes; the file's own stay in state_.Source, from which
    // PrepareImage copied them.
    state_.ImageBuffer.Reset(static_cast<std::uint32_t>(state_.CurrentDevice.EepromSize));
    SendEepromRead(mergeEEPDataHandler_);
    return;
  }
  shell_.SetProgress(SignatureMatchedProgress);
  transceiver_.PauseOnLine(transceiver_.Timings().StartPause);
  exchange_->SetActiveFrameHandler(&writeEEPFrameHandler_);
  writeEEPFrameHandler_.BeginWrite();
  // Unlike the flash command, this one carries the byte count.
  SendStartCommand(CMD_WRITE_EEPROM, static_cast<std::int32_t>(length), CommandSentProgress);
}

void DeviceOperations::ReadFlashButtonClick() {
  shell_.BeginRecord();
  exchange_->BeginResult();
  if (!Accepted(FlashModelProblem(state_.CurrentDevice, false))) return;
  const PLC& device = state_.CurrentDevice;
  state_.ImageBuffer.Reset(static_cast<std::uint32_t>(device.FlashSize));
  state_.PageBuffer.Reset(static_cast<std::uint32_t>(device.PageSize));
  // Rounded up, so that a flash size that is not a whole number of pages still ends
  // with a full bar; for every real device this is FlashSize / PageSize.
  BeginOperation(static_cast<int>(
      (static_cast<std::int64_t>(device.FlashSize) + device.PageSize - 1) / device.PageSize));
  if (!DeviceStillThere()) return;
  StartPageRead(readFlashDataHandler_, "Reading Flash...");
}

void DeviceOperations::ReadEEPButtonClick() { StartEepromRead(readEEPDataHandler_); }

void DeviceOperations::VerifyFlashButtonClick() {
  shell_.BeginRecord();
  exchange_->BeginResult();
  if (!Accepted(FlashModelProblem(state_.CurrentDevice, false))) return;
  if (!PrepareImage(MemoryKind::Flash, state_.CurrentDevice.FlashSize)) return;
  // ImageBuffer holds the file here, so the pages read for the comparison go into a buffer of
  // their own.
  state_.PageBuffer.Reset(static_cast<std::uint32_t>(state_.CurrentDevice.PageSize));
  const auto pageSize = static_cast<std::uint32_t>(state_.CurrentDevice.PageSize);
  BeginOperation(static_cast<int>(state_.ImageBuffer.Length() / pageSize + 1));
  if (!DeviceStillThere()) return;
  StartPageRead(verifyFlashDataHandler_, "Flash verification...");
}

void DeviceOperations::VerifyEEPButtonClick() { StartEepromRead(verifyEEPDataHandler_); }

void DeviceOperations::CancelButtonClick() { exchange_->CancelButtonClick(); }

bool DeviceOperations::Idle() const { return exchange_->Idle(); }

const OperationResult& DeviceOperations::LastResult() const { return exchange_->Result(); }

void DeviceOperations::SetEndListener(std::function<void(Outcome)> listener) {
  shell_.SetEndListener(std::move(listener));
}

// Returns true when there is no problem. A refusal comes before BeginOperation has disabled the
// commands, so ReportEnd is enough and there are no controls to restore.
bool DeviceOperations::Accepted(const std::optional<std::string>& problem) {
  if (!problem) return true;
  shell_.ShowError(*problem);
  exchange_->ReportEnd(Outcome::Refused);
  return false;
}

bool DeviceOperations::PrepareImage(MemoryKind memory, std::int32_t memorySize) {
  auto& image = state_.ImageBuffer;
  image.Reset(static_cast<std::uint32_t>(memorySize));
  const SourceData& source = state_.Source.For(memory);
  if (!source.Image) {
    shell_.ShowError("Source file format error.\n" + source.Problem);
    exchange_->ReportEnd(Outcome::SourceFormatError);
    return false;
  }
  image.Append(*source.Image);
  // The whole image is appended first and measured afterwards. One that just fills the memory
  // passes: 1024 bytes fit a size of 1024, 1025 are refused.
  if (image.Length() > static_cast<std::uint32_t>(memorySize)) {
    shell_.ShowError("Source file contains data which too big for " +
                     state_.CurrentDevice.DeviceName);
    exchange_->ReportEnd(Outcome::SourceTooBig);
    return false;
  }
  return true;
}

bool DeviceOperations::ConfirmWrite(bool flash) {
  // Only the file's own evidence of the other memory draws the warning; the warning's
  // default answer is No, so that Enter does not write an EEPROM file into flash.
  const bool yes =
      PointsAtOtherMemory(flash, state_.SourceName, state_.Source)
          ? shell_.AskYesNoDefaultNo(OtherMemoryWarning(flash))
          : shell_.AskYesNo(flash ? "Do you really want to rewrite firmware to device?"
                                  : "Do you really want to rewrite\n EEPROM data to device?");
  if (yes) return true;
  exchange_->ReportEnd(Outcome::Declined);
  return false;
}

// Asks the selected device for its signature once more, so that no command goes to a unit swapped
// or unplugged since it was found. Blocks while ReadSignature tries. On false the loss has already
// been passed to the exchange, and the caller only has to return.
bool DeviceOperations::DeviceStillThere() {
  const Signature& device = state_.CurrentDevice.Sig;
  const Signature answer = transceiver_.ReadSignature(device.Address());
  const auto foreign = ForeignAnswerText(device.Address(), answer);
  // A record without a device (signature 0) must not pass for a match with silence.
  if (answer != 0 && answer == device && !foreign) return true;
  if (foreign) exchange_->SetStatusText(*foreign);
  // ReadSignature returns 0 both for silence and for a port failure; whether the port is still
  // open tells the two apart.
  exchange_->LoseDevice(transceiver_.IsOpen() ? Outcome::DeviceNotFound : Outcome::PortError);
  return false;
}

// Called once the checks and questions are passed, so that a refused or declined command leaves
// the commands enabled.
void DeviceOperations::BeginOperation(int progressMaximum) {
  shell_.SetProgressMaximum(progressMaximum);
  shell_.SetProgress(0);
  exchange_->SetStatusText("");
  shell_.DisableCommands();
}

void DeviceOperations::SendStartCommand(std::uint8_t command, std::int32_t parameter,
                                        int progressAfter) {
  const CommandFrame frame(state_.CurrentDevice.Sig.Address(), command, parameter);
  if (!transceiver_.SendCommand(frame)) {
    exchange_->LoseDevice(Outcome::PortError);
    return;
  }
  if (progressAfter != NoProgress) shell_.SetProgress(progressAfter);
  exchange_->BeginWaiting();
}

// No separate start command is sent for flash: page 0 is requested straight away. Setting index 0
// also renews the re-requests, which an earlier read may have used up.
void DeviceOperations::StartPageRead(DataHandler& dataHandler, const char* statusText) {
  exchange_->SetStatusText(statusText);
  exchange_->SetActiveFrameHandler(&readFlashFrameHandler_);
  exchange_->SetActiveDataHandler(&dataHandler);
  dataHandler.SetPageIndex(0);
  dataHandler.RequestPage();
}

// Reading and verifying share this start and differ in the data handler alone. No file is loaded,
// even for the verification: ImageBuffer is filled with the device's bytes, and state_.Source is
// left as it was.
void DeviceOperations::StartEepromRead(DataHandler& dataHandler) {
  shell_.BeginRecord();
  exchange_->BeginResult();
  if (!Accepted(EepromModelProblem(state_.CurrentDevice))) return;
  state_.ImageBuffer.Reset(static_cast<std::uint32_t>(state_.CurrentDevice.EepromSize));
  BeginOperation(EepromSteps);
  if (!DeviceStillThere()) return;
  SendEepromRead(dataHandler);
}

void DeviceOperations::SendEepromRead(DataHandler& dataHandler) {
  shell_.SetProgress(SignatureMatchedProgress);
  transceiver_.PauseOnLine(transceiver_.Timings().StartPause);
  exchange_->SetActiveFrameHandler(&readEEPFrameHandler_);
  exchange_->SetActiveDataHandler(&dataHandler);
  // The parameter stays 0; the reply is the whole EEPROM as one block, which CollectEeprom
  // measures against EepromSize.
  SendStartCommand(CMD_READ_EEPROM, 0, CommandSentProgress);
}
