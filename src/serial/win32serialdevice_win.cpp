#include "serial/win32serialdevice_win.h"

#include <algorithm>
#include <cerrno>

#include "platform/systemmessage_win.h"
#include "platform/widestring_win.h"
#include "serial/linetiming.h"

namespace {

constexpr std::chrono::microseconds ShortestGap{1000};
constexpr std::chrono::microseconds Forever{-1};

// Whole milliseconds for a wait, rounded up so that a wait never ends early.
DWORD WaitMilliseconds(std::chrono::microseconds timeout) {
  if (timeout.count() < 0) return INFINITE;
  const auto ms = (timeout.count() + 999) / 1000;
  return static_cast<DWORD>(std::min<long long>(ms, INFINITE - 1));
}

HANDLE NewEvent() { return ::CreateEventW(nullptr, TRUE, FALSE, nullptr); }

void CloseEvent(HANDLE& event) {
  if (event != nullptr) ::CloseHandle(event);
  event = nullptr;
}

// The errno value the rest of the program knows the failure by.
int PortErrnoFor(DWORD code) {
  switch (code) {
    case ERROR_ACCESS_DENIED:
    case ERROR_SHARING_VIOLATION:
      return EBUSY;
    case ERROR_FILE_NOT_FOUND:
    case ERROR_PATH_NOT_FOUND:
      return ENOENT;
    case ERROR_INVALID_PARAMETER:
      return EINVAL;
    default:
      return EIO;
  }
}

// \\.\COMn reaches every port, COM10 and above too; a name given in that form stays.
std::string DevicePath(const std::string& name) {
  return name.rfind("\\\\.\\", 0) == 0 ? name : "\\\\.\\" + name;
}

}  // namespace

Win32SerialDevice::Win32SerialDevice() = default;

Win32SerialDevice::~Win32SerialDevice() { Close(); }

bool Win32SerialDevice::Open(const std::string& name, std::int32_t baud) {
  // The line in use stays as it is: its reader and sender may be at work on it.
  if (IsOpen()) {
    std::lock_guard<std::mutex> lock(errorMutex_);
    error_ = "The port " + name + " is already open.";
    errno_ = EBUSY;
    return false;
  }
  errno_ = 0;
  {
    std::lock_guard<std::mutex> lock(errorMutex_);
    error_.clear();
  }
  if (baud <= 0) {
    errno_ = EINVAL;
    return false;
  }
  // No sharing: a port another program has open is refused (ERROR_ACCESS_DENIED).
  port_ = ::CreateFileW(Widen(DevicePath(name)).c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                        OPEN_EXISTING, FILE_FLAG_OVERLAPPED, nullptr);
  if (port_ == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_ACCESS_DENIED || code == ERROR_SHARING_VIOLATION)
      return Fail(code, "Another program holds " + name + "; close it and try again.");
    if (code == ERROR_FILE_NOT_FOUND || code == ERROR_PATH_NOT_FOUND)
      return Fail(code, "No such port: check the port name and that the adapter is plugged in.");
    return Fail(code);
  }
  wake_ = NewEvent();
  readDone_ = NewEvent();
  writeDone_ = NewEvent();
  eventDone_ = NewEvent();
  if (wake_ == nullptr || readDone_ == nullptr || writeDone_ == nullptr || eventDone_ == nullptr)
    return Fail(::GetLastError());
  if (!Configure(name, baud)) return false;
  baud_ = baud;
  return true;
}

bool Win32SerialDevice::Configure(const std::string& name, std::int32_t baud) {
  DCB found{};
  found.DCBlength = sizeof found;
  COMMTIMEOUTS foundTimeouts{};
  if (!::GetCommState(port_, &found) || !::GetCommTimeouts(port_, &foundTimeouts))
    return Fail(::GetLastError());
  found_ = found;
  foundTimeouts_ = foundTimeouts;

  line_ = found;
  line_.BaudRate = static_cast<DWORD>(baud);
  line_.ByteSize = 8;
  line_.Parity = NOPARITY;
  line_.StopBits = ONESTOPBIT;
  line_.fBinary = TRUE;
  line_.fParity = FALSE;  // no input parity check: bytes come through whatever their bit
  line_.fOutxCtsFlow = FALSE;
  line_.fOutxDsrFlow = FALSE;
  line_.fDtrControl = DTR_CONTROL_DISABLE;
  line_.fRtsControl = RTS_CONTROL_DISABLE;
  line_.fDsrSensitivity = FALSE;
  line_.fTXContinueOnXoff = TRUE;
  line_.fOutX = FALSE;
  line_.fInX = FALSE;
  line_.fErrorChar = FALSE;
  line_.fNull = FALSE;
  line_.fAbortOnError = FALSE;  // a framing error must not stop every later read
  if (!::SetCommState(port_, &line_)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_INVALID_PARAMETER)
      return Fail(code, "Baud rate " + std::to_string(baud) + " is not supported by " + name);
    return Fail(code);
  }
  DCB taken{};
  taken.DCBlength = sizeof taken;
  if (::GetCommState(port_, &taken) && taken.BaudRate != line_.BaudRate)
    return Fail(ERROR_INVALID_PARAMETER,
                "Baud rate " + std::to_string(baud) + " is not supported by " + name);
  // A read returns what has arrived; where the driver ends such a read at once when
  // nothing has, Read waits for EV_RXCHAR first (see WaitForInput).
  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  if (!::SetCommTimeouts(port_, &timeouts) || !::SetCommMask(port_, EV_RXCHAR) ||
      !::PurgeComm(port_, PURGE_RXCLEAR | PURGE_RXABORT))
    return Fail(::GetLastError());
  return true;
}

bool Win32SerialDevice::Fail(DWORD code, const std::string& remedy) {
  std::string text = SystemMessage(code);
  if (!remedy.empty()) text += " " + remedy;
  {
    std::lock_guard<std::mutex> lock(errorMutex_);
    error_ = text;
  }
  errno_ = PortErrnoFor(code);
  // Only Open fails before the port is in use; later failures leave Close to the owner.
  if (baud_ == 0) {
    const int kept = errno_;
    Close();
    errno_ = kept;
  }
  return false;
}

std::string Win32SerialDevice::LastError() const {
  std::lock_guard<std::mutex> lock(errorMutex_);
  return error_;
}

void Win32SerialDevice::Close() {
  if (port_ != INVALID_HANDLE_VALUE) {
    // What was written leaves before the settings the port had come back.
    ::FlushFileBuffers(port_);
    if (foundTimeouts_) ::SetCommTimeouts(port_, &*foundTimeouts_);
    if (found_) ::SetCommState(port_, &*found_);
    ::CloseHandle(port_);
    port_ = INVALID_HANDLE_VALUE;
  }
  found_.reset();
  foundTimeouts_.reset();
  CloseEvent(wake_);
  CloseEvent(readDone_);
  CloseEvent(writeDone_);
  CloseEvent(eventDone_);
  baud_ = 0;
}

bool Win32SerialDevice::SetParity(Parity parity) {
  if (!IsOpen()) {
    errno_ = EBADF;
    return false;
  }
  if (!Drain()) return false;
  line_.Parity = parity == Parity::Mark    ? MARKPARITY
                 : parity == Parity::Space ? SPACEPARITY
                                           : NOPARITY;
  if (!::SetCommState(port_, &line_)) return Fail(::GetLastError());
  return true;
}

bool Win32SerialDevice::Drain() {
  if (!IsOpen()) {
    errno_ = EBADF;
    return false;
  }
  if (!::FlushFileBuffers(port_)) return Fail(::GetLastError());
  return true;
}

Win32SerialDevice::Waited Win32SerialDevice::Finish(OVERLAPPED& call, DWORD& done,
                                                    std::chrono::microseconds timeout) {
  HANDLE events[2] = {call.hEvent, wake_};
  const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, WaitMilliseconds(timeout));
  Waited waited = Waited::Done;
  if (woke == WAIT_OBJECT_0 + 1) waited = Waited::Woken;
  if (woke == WAIT_TIMEOUT) waited = Waited::TimedOut;
  if (woke == WAIT_FAILED) return Waited::Failed;
  if (waited != Waited::Done) ::CancelIoEx(port_, &call);
  // After a cancel too: bytes that came in meanwhile are kept.
  if (!::GetOverlappedResult(port_, &call, &done, TRUE)) {
    const DWORD code = ::GetLastError();
    if (code == ERROR_OPERATION_ABORTED && waited != Waited::Done) return waited;
    ::SetLastError(code);
    return Waited::Failed;
  }
  return done > 0 ? Waited::Done : waited;
}

bool Win32SerialDevice::Write(const std::uint8_t* data, std::size_t count) {
  if (!IsOpen()) {
    errno_ = EBADF;
    return false;
  }
  std::size_t sent = 0;
  while (sent < count) {
    OVERLAPPED call{};
    call.hEvent = writeDone_;
    ::ResetEvent(writeDone_);
    const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(count - sent, 1 << 20));
    DWORD done = 0;
    if (!::WriteFile(port_, data + sent, piece, nullptr, &call) &&
        ::GetLastError() != ERROR_IO_PENDING)
      return Fail(::GetLastError());
    const Waited waited = Finish(call, done, Forever);
    if (waited == Waited::Failed) return Fail(::GetLastError());
    // An Interrupt is left for the reader to take: it means shutdown.
    if (waited == Waited::Woken) return false;
    sent += done;
  }
  return true;
}

ReadResult Win32SerialDevice::Read(std::uint8_t* buffer, std::size_t max,
                                   std::chrono::microseconds timeout) {
  if (!IsOpen()) {
    errno_ = EBADF;
    return {ReadStatus::Failed, 0};
  }
  const auto deadline = std::chrono::steady_clock::now() + timeout;
  const DWORD size = static_cast<DWORD>(std::min<std::size_t>(max, 1 << 20));
  for (;;) {
    if (::WaitForSingleObject(wake_, 0) == WAIT_OBJECT_0) {
      ::ResetEvent(wake_);
      return {ReadStatus::Interrupted, 0};
    }
    const auto left = timeout.count() < 0
                          ? Forever
                          : std::max(std::chrono::microseconds::zero(),
                                     std::chrono::duration_cast<std::chrono::microseconds>(
                                         deadline - std::chrono::steady_clock::now()));
    OVERLAPPED call{};
    call.hEvent = readDone_;
    ::ResetEvent(readDone_);
    DWORD done = 0;
    if (!::ReadFile(port_, buffer, size, nullptr, &call) && ::GetLastError() != ERROR_IO_PENDING) {
      Fail(::GetLastError());
      return {ReadStatus::Failed, 0};
    }
    // Some drivers (Wine's among them) keep such a read pending until a byte comes;
    // Windows' own end it at once with nothing, and WaitForInput waits instead.
    Waited waited = Finish(call, done, left);
    if (waited == Waited::Done && done == 0) waited = WaitForInput(left);
    switch (waited) {
      case Waited::Done:
        if (done > 0) return {ReadStatus::Data, done};
        continue;  // a byte has come: read it
      case Waited::Woken:
        if (done > 0) return {ReadStatus::Data, done};
        ::ResetEvent(wake_);
        return {ReadStatus::Interrupted, 0};
      case Waited::TimedOut:
        if (done > 0) return {ReadStatus::Data, done};
        return {ReadStatus::Timeout, 0};
      case Waited::Failed:
        Fail(::GetLastError());
        return {ReadStatus::Failed, 0};
    }
  }
}

Win32SerialDevice::Waited Win32SerialDevice::WaitForInput(std::chrono::microseconds timeout) {
  if (timeout.count() == 0) return Waited::TimedOut;
  OVERLAPPED call{};
  call.hEvent = eventDone_;
  ::ResetEvent(eventDone_);
  DWORD mask = 0;
  if (!::WaitCommEvent(port_, &mask, &call) && ::GetLastError() != ERROR_IO_PENDING)
    return Waited::Failed;
  HANDLE events[2] = {eventDone_, wake_};
  const DWORD woke = ::WaitForMultipleObjects(2, events, FALSE, WaitMilliseconds(timeout));
  if (woke == WAIT_FAILED) return Waited::Failed;
  if (woke != WAIT_OBJECT_0) {
    // Setting the mask again ends the pending wait (WaitCommEvent is not cancelled by
    // CancelIoEx on every driver).
    ::SetCommMask(port_, EV_RXCHAR);
    DWORD ignored = 0;
    ::GetOverlappedResult(port_, &call, &ignored, TRUE);
    return woke == WAIT_TIMEOUT ? Waited::TimedOut : Waited::Woken;
  }
  DWORD ignored = 0;
  if (!::GetOverlappedResult(port_, &call, &ignored, FALSE)) return Waited::Failed;
  // A wait that ended with no event (the mask was set again) counts as a time-out.
  if ((mask & EV_RXCHAR) == 0) return Waited::TimedOut;
  return Waited::Done;
}

void Win32SerialDevice::Interrupt() {
  if (wake_ != nullptr) ::SetEvent(wake_);
}

bool Win32SerialDevice::EnableRs485(const Rs485Mode& mode) {
  static_cast<void>(mode);
  errno_ = ENOTTY;
  std::lock_guard<std::mutex> lock(errorMutex_);
  error_ =
      "Windows has no kernel RS-485 mode: the adapter or its driver switches the transmitter; "
      "leave RS485 off.";
  return false;
}

std::chrono::microseconds Win32SerialDevice::CharacterTime() const {
  return CharacterTimeAt(baud_);
}

std::chrono::microseconds Win32SerialDevice::ChunkGap() const {
  return ChunkGapAt(baud_, ShortestGap);
}
