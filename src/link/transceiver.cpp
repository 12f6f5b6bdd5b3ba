/*
 * Runs the host's side of the exchange by choosing which receiver the port feeds and then sending.
 * A signature query listens with its own receiver and ends on the one that ignores input; a
 * command switches to the frame receiver, and ListenForData to the data receiver. Sends fill the
 * port's one transmit buffer, so they first wait for the writer to be done with it. Port errors
 * are caught in the public calls that open or send, passed to the reporter and turned into false
 * or an empty Signature.
 */
#include "link/transceiver.h"

#include <array>
#include <iostream>

#include "link/datareceiver.h"
#include "link/defaultreceiver.h"
#include "link/framereceiver.h"
#include "link/signaturereceiver.h"

namespace {
constexpr int SignatureAttempts = 4;

void PrintToStandardError(const std::string& text) { std::cerr << text << std::endl; }

// Undoes Signature::SetFromReply: 0x051E9502 becomes 05 1E 95 02, the line order the frame
// receiver compares with.
std::array<std::uint8_t, FrameBytes> ReplyBytes(const Signature& signature) {
  const std::uint32_t word = signature.Word();
  return {static_cast<std::uint8_t>(word >> 24), static_cast<std::uint8_t>(word >> 16),
          static_cast<std::uint8_t>(word >> 8), static_cast<std::uint8_t>(word)};
}
}  // namespace

Transceiver::Transceiver(COMport& port, const ProtocolTimings& timings)
    : port_(port),
      defaultReceiver_(std::make_unique<DefaultReceiver>()),
      signatureReceiver_(std::make_unique<SignatureReceiver>(port)),
      frameReceiver_(std::make_unique<FrameReceiver>(port)),
      dataReceiver_(std::make_unique<DataReceiver>(port)),
      reporter_(PrintToStandardError),
      timings_(timings) {
  // The handler reads the dispatch when the line fails, so one set or replaced later is the one
  // told.
  port_.SetLineFailedHandler([this] {
    if (dispatch_ != nullptr) dispatch_->DispatchLineFailure();
  });
}

Transceiver::Transceiver(const ProtocolTimings& timings)
    : Transceiver(COMport::Instance(), timings) {}

// The port may outlive the receivers (both are process-wide, the port made first):
// it must not hand a chunk to a receiver that is gone.
Transceiver::~Transceiver() {
  // The handler captures this object, so it must not stay in a port that lives on.
  port_.SetLineFailedHandler(nullptr);
  const Receiver* active = port_.ActiveReceiver;
  // A receiver that belongs to someone else stays active.
  if (active == defaultReceiver_.get() || active == signatureReceiver_.get() ||
      active == frameReceiver_.get() || active == dataReceiver_.get()) {
    port_.ActiveReceiver = nullptr;
  }
}

void Transceiver::SetPortErrorReporter(PortErrorReporter reporter) {
  reporter_ = reporter ? std::move(reporter) : PortErrorReporter(PrintToStandardError);
}

void Transceiver::SetReplyDispatch(ReplyDispatch* dispatch) {
  dispatch_ = dispatch;
  frameReceiver_->SetDispatch(dispatch);
  dataReceiver_->SetDispatch(dispatch);
}

void Transceiver::SetDeviceFactory(SerialDeviceFactory factory) {
  port_.SetDeviceFactory(std::move(factory));
}

void Transceiver::SetLineOptions(const LineOptions& options) { port_.SetLineOptions(options); }

void Transceiver::Close() { port_.Close(); }

bool Transceiver::IsOpen() const { return port_.IsOpen(); }

PortFailure Transceiver::LastPortFailure() const {
  return {port_.Name, port_.LastErrno, port_.LastError};
}

bool Transceiver::Open(const std::string& name, std::int32_t baud) {
  try {
    port_.Open(name, baud);
    return true;
  } catch (const PortError&) {
    ShowPortError();
    return false;
  }
}

Signature Transceiver::ReadSignature(std::uint8_t address) {
  port_.Listen(signatureReceiver_.get());
  signatureReceiver_->DropPartial();
  // A repeat expected from the previous query must not swallow a frame of the coming exchange.
  frameReceiver_->SetLateSignatureReply(std::nullopt);
  Signature& captured = signatureReceiver_->GetSignature();
  // A value left from the previous query would make another device's reply look like a
  // contradiction, which clears it.
  captured.Clear();
  Signature settled;
  // The captured value is not cleared between attempts: a late answer to the first and the answer
  // to the second then count as reply and repeat. With the default timings and a prefix, four
  // unanswered attempts wait 4 × (100 + 100) = 800 ms, sending not included.
  for (int attempt = 1; attempt <= SignatureAttempts; ++attempt) {
    try {
      if (prefixEnabled_) {
        // The writer may still be reading the buffer for the previous send; copying earlier would
        // corrupt those bytes.
        port_.WaitForWriter();
        prefixBytes_->CopyTo(port_.TxData);
        port_.SendBuffer(static_cast<std::int32_t>(prefixBytes_->Length()));
        port_.WaitProcessingChunks(timings_.PrefixPause);
      }
      Transmit(CommandFrame(address, CMD_SIGNATURE, 0));
    } catch (const PortError&) {
      // The port is closed now; the signature receiver stays active, nothing arrives.
      ShowPortError();
      return Signature();
    }
    port_.WaitProcessingChunks(timings_.SignatureWait);
    // A half-received message settles as 0, so it leads to another attempt instead of a premature
    // success.
    settled = signatureReceiver_->Settled();
    if (settled != 0) break;
  }
  port_.Listen(defaultReceiver_.get());
  // An attempt answered late may still bring its repeat, after the next command.
  if (settled != 0) frameReceiver_->SetLateSignatureReply(ReplyBytes(settled));
  return settled;
}

void Transceiver::Transmit(const CommandFrame& frame) {
  port_.SendFrame(frame, timings_.AddressPause);
}

// The checksum follows the data directly, low byte first: a full block of 4096 bytes puts it at
// 4096 and 4097 and sends 4098. The length is checked before the buffer is touched.
bool Transceiver::SendBlock(const DataContainer& block) {
  const std::uint32_t length = block.Length();
  if (length > static_cast<std::uint32_t>(MaxBlockData)) {
    reporter_("A block of " + std::to_string(length) + " bytes is longer than the " +
              std::to_string(MaxBlockData) + " bytes one send can carry; nothing was sent.");
    return false;
  }
  try {
    port_.WaitForWriter();
    block.CopyTo(port_.TxData);
    const BlockChecksum checksum = block.Checksum();
    port_.TxData[length] = checksum.Low();
    port_.TxData[length + 1] = checksum.High();
    port_.SendBuffer(static_cast<std::int32_t>(length) + BlockChecksumBytes);
    return true;
  } catch (const PortError&) {
    ShowPortError();
    return false;
  }
}

bool Transceiver::SendCommand(const CommandFrame& frame) {
  frameReceiver_->DropPartial();
  // Listens before sending, so that even an immediate reply finds the frame receiver active.
  port_.Listen(frameReceiver_.get());
  try {
    Transmit(frame);
    return true;
  } catch (const PortError&) {
    ShowPortError();
    return false;
  }
}

void Transceiver::ListenForData(std::int32_t blockBytes) {
  // The size is set first, so the receiver knows it before any byte can reach it.
  dataReceiver_->Expect(blockBytes);
  port_.Listen(dataReceiver_.get());
}

void Transceiver::StopListening() { port_.Listen(defaultReceiver_.get()); }

void Transceiver::PauseOnLine(std::chrono::milliseconds duration) { port_.PauseOnLine(duration); }

void Transceiver::PauseAfterReply(std::chrono::milliseconds duration) {
  port_.PauseAfterReply(duration);
}

// A prefix too long for the buffer is refused and the former one stays in force; an empty one
// switches the prefix off.
bool Transceiver::SetPrefix(const DataContainer& bytes) {
  if (bytes.Length() > static_cast<std::uint32_t>(COMport::BufferSize)) return false;
  prefixBytes_ = bytes;
  prefixEnabled_ = bytes.Length() > 0;
  return true;
}

bool Transceiver::PrefixEnabled() const { return prefixEnabled_; }

const std::optional<DataContainer>& Transceiver::PrefixBytes() const { return prefixBytes_; }

void Transceiver::ShowPortError() { reporter_("Port " + port_.Name + " error."); }

// Rounds up so that a wait built on it is not too short: 25 characters of 100 µs take 2.5 ms and
// give 3. Without a device the result is zero.
std::chrono::milliseconds Transceiver::WireTime(std::size_t characters) const {
  const SerialDevice* device = port_.Device();
  if (device == nullptr) return std::chrono::milliseconds::zero();
  return std::chrono::ceil<std::chrono::milliseconds>(device->CharacterTime() *
                                                      static_cast<std::int64_t>(characters));
}
