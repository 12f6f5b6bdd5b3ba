#include "link/comport.h"

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>

#include "link/chunkhandover.h"
#include "link/portreader.h"
#include "link/portwriter.h"
#include "platform/pause.h"

// Everything that exists only while the port is open, in the order it is built.
struct COMport::Threads {
  std::unique_ptr<SerialDevice> device;
  ChunkHandover handover;
  PortWriter writer;
  PortReader reader;

  Threads(COMport& port, std::unique_ptr<SerialDevice> opened, std::chrono::microseconds gap)
      : device(std::move(opened)),
        handover([&port] { port.ProcessChunk(); }),
        writer(*device, port.TxBuffer, [this] { reader.ReportFailure(); }),
        reader(*device,
               {port.RxBuffer, ReceiveSize, port.RxCount, port.chunkAfterQuiet_,
                port.chunkLastByteAt_, port.lineFailed_},
               gap, StaleGap + 2 * device->CharacterTime(), handover) {}

  // Writer first, then reader, then the line.
  void Stop() {
    writer.Stop();
    reader.Stop();
    device->Close();
  }
};

COMport& COMport::Instance() {
  static COMport port;
  return port;
}

COMport::COMport() = default;

COMport::~COMport() { Close(); }

void COMport::Listen(Receiver* receiver) {
  ActiveReceiver = receiver;
  PublishAwaited();
}

void COMport::PublishAwaited() {
  if (threads_) threads_->reader.Await(ActiveReceiver != nullptr ? ActiveReceiver->Awaits() : 0);
}

void COMport::SetDeviceFactory(SerialDeviceFactory factory) { factory_ = std::move(factory); }

void COMport::SetLineOptions(const LineOptions& options) { lineOptions_ = options; }

void COMport::Open(const std::string& name, std::int32_t baud) {
  Name = name;
  Close();
  LastErrno = 0;
  LastError.clear();
  LineNote.clear();
  std::unique_ptr<SerialDevice> device = factory_ ? factory_(name) : nullptr;
  if (!device) {
    LastErrno = ENOENT;
    throw PortError();
  }
  if (!device->Open(name, baud)) {
    LastErrno = device->LastErrno();
    LastError = device->LastError();
    throw PortError();
  }
  if (lineOptions_.Rs485 && !device->EnableRs485(*lineOptions_.Rs485)) {
    LastErrno = device->LastErrno() != 0 ? device->LastErrno() : ENOTTY;
    LastError = device->LastError();
    if (LastError.empty()) {
      LastError = name + " has no kernel RS-485 mode (" + std::strerror(LastErrno) +
                  "): a USB adapter or a pseudo-terminal switches its transmitter without "
                  "the kernel; leave RS485 off.";
    }
    device->Close();
    throw PortError();
  }
  LineNote = lineOptions_.LowLatency ? device->RequestLowLatency() : std::string();
  if (lineOptions_.Echo) device = TakingEchoes(std::move(device));
  std::memset(RxBuffer, 0, sizeof RxBuffer);
  RxCount = 0;
  sendParity_.reset();
  handedOnLineBy_ = {};
  quietUntil_ = {};
  const std::chrono::microseconds gap = device->ChunkGap();
  try {
    threads_ = std::make_unique<Threads>(*this, std::move(device), gap);
    PublishAwaited();
  } catch (const std::system_error& error) {
    // A thread that could not be started; the device was closed with its owner.
    LastErrno = error.code().value();
    throw PortError();
  }
}

void COMport::Close() {
  if (!threads_) return;
  std::unique_ptr<Threads> threads = std::move(threads_);
  threads->Stop();
}

bool COMport::IsOpen() const { return threads_ != nullptr; }

SerialDevice* COMport::Device() const { return threads_ ? threads_->device.get() : nullptr; }

void COMport::WaitForWriter() {
  if (threads_) threads_->writer.WaitIdle();
}

void COMport::WaitSent() {
  if (!threads_) return;
  threads_->writer.WaitIdle();
  threads_->device->Drain();
}

void COMport::PauseOnLine(std::chrono::microseconds duration) {
  WaitSent();
  PauseUntil(quietUntil_);
  Pause(duration);
}

void COMport::PauseAfterReply(std::chrono::microseconds duration) {
  // A reply read after the send can have left answers it: the device had all of it.
  if (!threads_ || !processingChunk_ || chunkLastByteAt_ <= handedOnLineBy_) {
    PauseOnLine(duration);
    return;
  }
  quietUntil_ = std::max(quietUntil_, chunkLastByteAt_ + duration);
}

void COMport::WaitProcessingChunks(std::chrono::milliseconds duration) {
  if (threads_) {
    WaitSent();
    threads_->handover.ProcessFor(duration);
  } else {
    Pause(duration);
  }
}

void COMport::SetParity(Parity parity) {
  if (!threads_) throw PortError();
  if (!threads_->writer.WaitIdle()) FailOnDevice();
  // A block follows its command at the same parity: no drain and no line-settings call
  // (on a network port, no SET-PARITY round) where nothing changes on the wire.
  if (sendParity_ == parity) return;
  if (!threads_->device->SetParity(parity)) FailOnDevice();
  sendParity_ = parity;
}

void COMport::FailOnDevice() {
  LastErrno = threads_->device->LastErrno();
  LastError = threads_->device->LastError();
  Close();
  throw PortError();
}

void COMport::SendFrame(const CommandFrame& frame, std::chrono::microseconds pause) {
  WaitForWriter();
  SetParity(Parity::Mark);
  const std::array<std::uint8_t, FrameBytes> bytes = frame.Bytes();
  std::copy(bytes.begin(), bytes.end(), TxBuffer);
  // One character more: the device's receiver leaves address mode in this pause, and a
  // driver whose drain ends once the adapter holds the byte, not when it has left, would
  // cut the pause by up to that byte's own time on the wire.
  const std::chrono::microseconds onLine = pause + Device()->CharacterTime();
  CountSend(FrameBytes, onLine);
  threads_->writer.WriteFrame(FrameBytes, onLine, quietUntil_);
  sendParity_ = Parity::Space;
}

void COMport::SendBuffer(std::int32_t count) {
  if (count < 0 || count > BufferSize) {
    LastErrno = EMSGSIZE;
    LastError.clear();
    throw PortError();
  }
  SetParity(Parity::Space);
  Hand(count);
}

void COMport::Hand(std::int32_t count) {
  CountSend(count, {});
  threads_->writer.Write(count, quietUntil_);
}

void COMport::CountSend(std::int32_t count, std::chrono::microseconds onLine) {
  const Clock::time_point start = std::max({handedOnLineBy_, Clock::now(), quietUntil_});
  handedOnLineBy_ = start + onLine + count * Device()->CharacterTime();
  TxCount = count;
  ++sends_;
}

void COMport::ProcessChunk() {
  if (lineFailed_) {
    LineFailed();
    return;
  }
  processingChunk_ = true;
  // Also when a receiver throws, or closes the port.
  struct Processing {
    bool& flag;
    ~Processing() { flag = false; }
  } processing{processingChunk_};
  std::int32_t waiting = RxCount;
  bool afterQuiet = chunkAfterQuiet_;
  while (waiting > 0 && ActiveReceiver != nullptr) {
    Receiver& receiver = *ActiveReceiver;
    const std::int32_t piece = std::clamp(receiver.Takes(waiting), 1, waiting);
    RxCount = piece;
    RxAfterQuiet = afterQuiet;
    afterQuiet = false;
    const std::uint64_t sendsBefore = sends_;
    receiver.Receive();
    waiting -= piece;
    // The receiver may have closed the port, or answered: what is left came before.
    if (sends_ != sendsBefore || !IsOpen()) break;
    if (waiting > 0) ShiftUnhanded(piece, waiting);
  }
  RxAfterQuiet = false;
  PublishAwaited();
}

void COMport::LineFailed() {
  if (SerialDevice* device = Device()) {
    LastErrno = device->LastErrno();
    LastError = device->LastError();
  }
  Close();
  if (lineFailedHandler_) lineFailedHandler_();
}

void COMport::SetLineFailedHandler(std::function<void()> handler) {
  lineFailedHandler_ = std::move(handler);
}

void COMport::ShiftUnhanded(std::int32_t from, std::int32_t count) {
  std::memmove(RxBuffer, RxBuffer + from, static_cast<std::size_t>(count));
  std::memset(RxBuffer + count, 0, static_cast<std::size_t>(from));
}
