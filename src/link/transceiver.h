#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "image/datacontainer.h"
#include "link/comport.h"
#include "link/frames.h"
#include "link/protocoltimings.h"
#include "link/replydispatch.h"
#include "link/signature.h"

class DefaultReceiver;
class SignatureReceiver;
class FrameReceiver;
class DataReceiver;

// Shows a port failure to the user; the text is "Port <name> error.".
using PortErrorReporter = std::function<void(const std::string& text)>;

// Why the port failed last: its name, the system's reason (an errno value, 0 if none is
// known) and the device's own reason (empty if it has none).
struct PortFailure {
  std::string Name;
  int Errno = 0;
  std::string Reason;
};

// The host's end of the wire protocol. Owns the four receivers and switches the
// port's input between them; reaches the line only through its COMport.
//
// Every call comes from the user-interface thread (the thread of the
// QCoreApplication), where the receivers' processing of received chunks runs too; none
// comes from inside a receiver or a handler's processing of a chunk. The sends return
// once the bytes are handed to the port's writer and never wait for a reply; the answer
// comes later, to the reply dispatch. ReadSignature is the one call that blocks: see there.
class Transceiver {
 public:
  // The most bytes one send carries (a block with its checksum, the prefix).
  static constexpr int BufferSize = COMport::BufferSize;

  // The protocol's pauses and waits come from timings; the product keeps the defaults.
  explicit Transceiver(COMport& port = COMport::Instance(), const ProtocolTimings& timings = {});
  // The process-wide port with these timings.
  explicit Transceiver(const ProtocolTimings& timings);
  ~Transceiver();  // an own receiver still active on the port is unset first
  Transceiver(const Transceiver&) = delete;
  Transceiver& operator=(const Transceiver&) = delete;

  // Who shows "Port <name> error." (the window's box, the command line's stderr).
  void SetPortErrorReporter(PortErrorReporter reporter);
  // Who gets reply frames and data chunks during an operation.
  void SetReplyDispatch(ReplyDispatch* dispatch);

  // Chooses the device behind a port name; needed before the first Open.
  void SetDeviceFactory(SerialDeviceFactory factory);
  // Echo and kernel RS-485 mode of the adapter; take effect at the next Open.
  void SetLineOptions(const LineOptions& options);

  // Opens the port; false after a PortError, which it has reported itself.
  bool Open(const std::string& name, std::int32_t baud);
  // Stops the port's threads and closes the line; harmless when closed.
  void Close();
  bool IsOpen() const;
  // The reason of the last port failure, for the messages under "Port <name> error.".
  PortFailure LastPortFailure() const;
  // What the last Open did to the adapter (low latency), or empty.
  const std::string& LineNote() const { return port_.LineNote; }
  // The table of the protocol's pauses and waits, for the operations as well.
  const ProtocolTimings& Timings() const { return timings_; }

  // Asks a bus address for its signature: up to 4 attempts, each with the prefix (and
  // its PrefixPause) when enabled, the query and a SignatureWait in which chunks are
  // processed. Returns 0 when nobody answered or the port failed (reported).
  // Blocks the calling (user-interface) thread until an attempt is answered: with the
  // protocol's timings up to 800 ms with the prefix (4 x 200 ms), 400 ms without, plus
  // the frames' line time.
  // Meanwhile only received chunks are processed: no timer, no window event.
  Signature ReadSignature(std::uint8_t address);
  // The frame: address byte (MARK), AddressPause, command and parameter (SPACE). Returns
  // once the port's writer has it; the writer keeps the pause. Throws PortError.
  void Transmit(const CommandFrame& frame);
  // The bytes in use followed by their checksum, low byte first (SPACE). False after a
  // reported PortError, or for a block longer than 4096 bytes: nothing is sent and the
  // reporter gets "A block of <n> bytes is longer than the 4096 bytes one send can
  // carry; nothing was sent." (the port stays open).
  bool SendBlock(const DataContainer& block);
  // Makes the frame receiver active, then transmits. False after a reported PortError.
  bool SendCommand(const CommandFrame& frame);
  // Makes the data receiver active for a block of blockBytes (its checksum included),
  // so the port hands the block over as soon as it is complete (0: a block of unknown
  // length, taken as the line's quiet ends it). Sends nothing.
  void ListenForData(std::int32_t blockBytes);
  // Makes the default receiver active. Sends nothing.
  void StopListening();
  // A pause of the protocol (before a block, a page request, a start command),
  // counted from the moment the previous send has left the line.
  void PauseOnLine(std::chrono::milliseconds duration);
  // A pause before answering the device (a block, the next page request, the next
  // operation's first frame), counted from the device's last character where it came
  // after the previous send: the host's own handling of the reply is inside the pause.
  void PauseAfterReply(std::chrono::milliseconds duration);

  // The prefix sent ahead of each signature query; set once at start-up.
  // A prefix longer than the transmit buffer is refused: false, nothing kept.
  bool SetPrefix(const DataContainer& bytes);
  bool PrefixEnabled() const;
  const std::optional<DataContainer>& PrefixBytes() const;

  // "Port <name> error." through the reporter.
  void ShowPortError();
  // How long the line takes to carry this many characters at the open port's rate
  // (rounded up; zero with no port open).
  std::chrono::milliseconds WireTime(std::size_t characters) const;

 private:
  // Which receiver is active, for the tests only (tests/support/transceiverpeek.h).
  friend class TransceiverPeek;

  COMport& port_;
  std::unique_ptr<DefaultReceiver> defaultReceiver_;
  std::unique_ptr<SignatureReceiver> signatureReceiver_;
  std::unique_ptr<FrameReceiver> frameReceiver_;
  std::unique_ptr<DataReceiver> dataReceiver_;
  ReplyDispatch* dispatch_ = nullptr;
  std::optional<DataContainer> prefixBytes_;
  bool prefixEnabled_ = false;
  PortErrorReporter reporter_;
  const ProtocolTimings timings_;
};
