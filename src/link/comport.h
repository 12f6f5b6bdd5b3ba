#pragma once

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include "link/frames.h"
#include "link/porterror.h"
#include "link/receiver.h"
#include "serial/lineoptions.h"
#include "serial/serialdevice.h"

// The one serial port: opens the line, switches the ninth bit (MARK for a device's
// address byte, SPACE for everything else), writes through a writer thread and hands
// every received chunk to ActiveReceiver through a reader thread. It knows the command
// frame's shape (an address byte, then three) but nothing of replies or checksums. The
// Transceiver drives it and its receivers read RxBuffer; above
// the protocol it is reached only through the Transceiver.
//
// Chunks: after the first byte the reader keeps reading until the line has been quiet
// for the chunk gap, or the buffer is full (the rest comes in the next chunk). A chunk
// is no message boundary (a USB adapter hands over a frame and the block after it in
// one read): it is cut into pieces by what the active receivers take (Receiver::Takes),
// each piece going to the receiver active when it comes up, so that a receiver switch
// made while one piece is handled applies to the next. Once the handling of a piece has
// sent something, the rest of the chunk is dropped: it came before that send and cannot
// answer it. Chunks are processed on the thread of the application's Qt event loop (the
// user-interface thread: a QCoreApplication must exist), one at a time and in order;
// the reader waits for that processing to end, then zero-fills RxBuffer. While no event
// loop runs, the chunk waits; nested loops (modal dialogs) process it too, and
// WaitProcessingChunks processes it at once.
//
// Sends come from one thread at a time (the user-interface thread). Each waits until
// the writer has written the previous send, so sends are never lost, reordered or torn.
// A pause before answering a reply runs from when the reply was read (PauseAfterReply),
// so the time the host takes to handle it is not added to the pause on the wire.
class COMport {
 public:
  // The transmit buffer: a block of 4096 bytes with its checksum.
  static constexpr int BufferSize = 4098;
  // The receive buffer holds twice that, so that a whole EEPROM with its announcing
  // frame, and any byte too many after it, come in one chunk and an overrun shows.
  static constexpr int ReceiveSize = 2 * BufferSize;
  // Silence after which a message begun on the line is stale: the 20 ms inter-byte
  // time-out of a serial port, plus two characters for slow rates.
  static constexpr std::chrono::milliseconds StaleGap{20};

  // The process-wide port.
  static COMport& Instance();

  COMport();
  ~COMport();  // stops both threads and closes the line
  COMport(const COMport&) = delete;
  COMport& operator=(const COMport&) = delete;

  std::string Name;          // set first by Open, also when opening fails
  std::int32_t TxCount = 0;  // bytes of TxBuffer in the next write
  std::int32_t RxCount = 0;  // bytes of the current piece
  std::uint8_t RxBuffer[ReceiveSize] = {};
  std::uint8_t TxBuffer[BufferSize] = {};
  Receiver* ActiveReceiver = nullptr;  // must be set before Open
  // The current piece opens a chunk that came after a quiet line (StaleGap at least).
  bool RxAfterQuiet = false;
  std::uint8_t* const RxData = RxBuffer;
  std::uint8_t* const TxData = TxBuffer;
  int LastErrno = 0;      // the system's reason for the last failure, 0 if none known
  std::string LastError;  // the device's own reason for it (SerialDevice::LastError), or empty
  std::string LineNote;   // what the last Open did to the adapter (low latency), or empty

  // Makes receiver the active one (ActiveReceiver) and tells the reader how many bytes
  // complete the message it waits for (Receiver::Awaits).
  void Listen(Receiver* receiver);

  // Chooses the device behind a port name; set before the first Open, which fails
  // without one (the port knows no device of its own).
  void SetDeviceFactory(SerialDeviceFactory factory);
  // Echo and kernel RS-485 mode of the adapter; take effect at the next Open.
  void SetLineOptions(const LineOptions& options);
  // Called on the user-interface thread when a read fails (an unplugged adapter, a
  // hung-up line): the port has been closed then, LastErrno and LastError say why.
  void SetLineFailedHandler(std::function<void()> handler);

  // Opens the named port at the baud rate, applies the line options and starts the
  // threads (an open port is closed first). A port without the RS-485 mode asked for
  // fails with the reason. Throws PortError with LastErrno and LastError set (ENOENT when the
  // factory has no device for the name); nothing is left open and no thread runs then.
  void Open(const std::string& name, std::int32_t baud);
  // Stops the writer, then the reader (also while a chunk waits for or is in its
  // processing, and from inside a receiver), then closes the line. Harmless when closed.
  void Close();
  bool IsOpen() const;
  // Switches the sending parity after the previous send has been written and has left
  // the line; when the parity is already in force it only waits for the writer. On
  // failure (also on a closed port) it closes the port and throws PortError.
  void SetParity(Parity parity);
  // A command frame: the address byte with MARK parity, then the pause and one
  // character time from the moment it has left the line, then the command and parameter
  // bytes with SPACE parity. Returns once the writer has the frame; the writer keeps the
  // pause. Throws PortError (the switch to MARK is made here; a later failure is found by
  // the next send, and the reader reports it at once).
  void SendFrame(const CommandFrame& frame, std::chrono::microseconds pause);
  // User-interface thread: waits for the given time, counted once the previous send
  // has left the line, and processes the chunks that arrive meanwhile, and nothing else: no timer
  // fires and no other event runs inside (the signature query must not see its reception switched
  // away halfway). A plain pause while the port is closed. Not from inside a chunk's processing:
  // the reader hands over no further chunk until that one has ended, so nothing would arrive.
  void WaitProcessingChunks(std::chrono::milliseconds duration);
  // Waits until the writer has written the previous send, so that TxBuffer may be
  // filled for SendBuffer. Returns at once on a closed port.
  void WaitForWriter();
  // Waits until the previous send has been written and has left the line. Returns at
  // once on a closed port; a line that fails here is found by the next send.
  void WaitSent();
  // A pause the protocol asks for, counted from the moment the previous send has left
  // the line (and a pause PauseAfterReply left has ended), so that the device sees the
  // whole pause whatever the load.
  void PauseOnLine(std::chrono::microseconds duration);
  // A pause in answer to the reply being processed, counted from when the reply's last
  // byte was read, where that came after the previous send can have been on the line:
  // the line has been quiet since, so the time the host took to handle the reply is part
  // of the pause rather than added to it. It returns at once and the next send keeps the
  // pause (the writer waits for its end before writing). Outside the processing of a
  // chunk, or after a reply that came too early to answer the send: as PauseOnLine.
  void PauseAfterReply(std::chrono::microseconds duration);
  // The first count bytes of TxBuffer with SPACE parity; returns at once. The caller
  // filled TxBuffer after WaitForWriter. Throws PortError. A count below 0 or above
  // BufferSize is a caller's fault: refused with PortError (LastErrno EMSGSIZE),
  // nothing sent, the port stays open.
  void SendBuffer(std::int32_t count);

  // The device behind the open port; null while closed.
  SerialDevice* Device() const;

 private:
  struct Threads;
  // Gives the writer count bytes of TxBuffer.
  void Hand(std::int32_t count);
  // Notes a send that keeps the line busy for this long once the writer starts it (for
  // ProcessChunk and PauseAfterReply).
  void CountSend(std::int32_t count, std::chrono::microseconds onLine);
  // The processing of one chunk, on the user-interface thread.
  void ProcessChunk();
  // A send found the line broken: keep the device's reason, close, throw PortError.
  [[noreturn]] void FailOnDevice();
  // The reader found the line failed: close, keep the reason, tell the handler.
  void LineFailed();
  // Tells the reader what the active receiver awaits.
  void PublishAwaited();
  // Moves the bytes not yet handed to a receiver to the front of RxBuffer.
  void ShiftUnhanded(std::int32_t from, std::int32_t count);

  using Clock = std::chrono::steady_clock;

  std::unique_ptr<Threads> threads_;
  // When the reader read the last byte of the chunk it hands over: written by the reader
  // before the hand-over, read only while the chunk is processed.
  Clock::time_point chunkLastByteAt_;
  // When the line has carried every byte handed to the writer so far, at the baud rate
  // (user-interface thread): a reply read earlier cannot be an answer to them.
  Clock::time_point handedOnLineBy_;
  // The line stays quiet until then: a pause PauseAfterReply left for the next send.
  Clock::time_point quietUntil_;
  SerialDeviceFactory factory_;
  std::uint64_t sends_ = 0;  // counts hand-overs to the writer
  // The parity the device sends with since the last switch; none right after Open.
  std::optional<Parity> sendParity_;
  bool chunkAfterQuiet_ = false;
  bool processingChunk_ = false;
  bool lineFailed_ = false;
  std::function<void()> lineFailedHandler_;
  LineOptions lineOptions_;
};
