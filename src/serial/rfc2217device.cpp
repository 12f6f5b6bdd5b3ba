/*
 * Runs a serial line over one TCP connection in which line data and telnet commands share the
 * stream. Open connects, negotiates the COM port option, sets the line and tries the parities,
 * each step needing the one before it. After that, bytes arrive through Receive, which decodes
 * them, hands data to the caller and passes commands to Handle and HandleAnswer. Parity requests
 * leave a note in expectedParity_ that the server's answer is later compared with. Failures meet
 * in Fail, whose broken_ flag stops the calls that follow until the next Open. Where both mutexes
 * are held, sendMutex_ is taken before stateMutex_.
 */
#include "serial/rfc2217device.h"

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "serial/linetiming.h"

namespace {

// COM-PORT-OPTION requests; the server answers each with the code plus 100 and the
// value it has put into effect.
constexpr std::uint8_t SetBaudrate = 1;
constexpr std::uint8_t SetDataSize = 2;
constexpr std::uint8_t SetParityRequest = 3;
constexpr std::uint8_t SetStopSize = 4;
constexpr std::uint8_t SetControl = 5;
constexpr std::uint8_t PurgeData = 12;
constexpr std::uint8_t ServerOffset = 100;

// The device asks for no other parity than these three; odd and even can only turn up in an
// answer, where ParityName spells them out for the message.
constexpr std::uint8_t ParityNone = 1;
constexpr std::uint8_t ParityMark = 4;
constexpr std::uint8_t ParitySpace = 5;
// Values of the one SetControl request, which carries flow control and the modem lines alike, so
// ConfigureLine sends it three times with a different value each time.
constexpr std::uint8_t ControlNoFlowControl = 1;
constexpr std::uint8_t ControlDtrOff = 9;
constexpr std::uint8_t ControlRtsOff = 12;
constexpr std::uint8_t PurgeReceiveBuffer = 1;

// The floor handed to ChunkGapAt. At 19200 baud three characters of 11 bits take about 1.7 ms, so
// there the 2 ms count instead.
constexpr std::chrono::microseconds ShortestGap{2000};
// No UART runs faster; an answer above it is no rate but bytes of something else.
constexpr std::uint32_t FastestBaud = 50'000'000;

// A share of the wanted rate, because a UART's divisor seldom hits a rate exactly. For 9600 baud
// it allows 192 either way: an answer of 9615 passes, one of 9300 does not.
constexpr double RateTolerance = 0.02;
constexpr std::size_t RawBufferSize = 4098;

using Clock = std::chrono::steady_clock;

std::uint8_t ParityCode(Parity parity) {
  switch (parity) {
    case Parity::Mark:
      return ParityMark;
    case Parity::Space:
      return ParitySpace;
    case Parity::None:
      break;
  }
  return ParityNone;
}

std::string ParityName(std::uint8_t code) {
  switch (code) {
    case ParityNone:
      return "no";
    case 2:
      return "odd";
    case 3:
      return "even";
    case ParityMark:
      return "MARK";
    case ParitySpace:
      return "SPACE";
    default:
      return "unknown (" + std::to_string(code) + ")";
  }
}

// Both rates become doubles before the subtraction; in unsigned arithmetic an answer below the
// wanted rate would wrap to a huge difference.
bool RateTaken(std::uint32_t answered, std::int32_t wanted) {
  return std::abs(static_cast<double>(answered) - static_cast<double>(wanted)) <=
         RateTolerance * static_cast<double>(wanted);
}

}  // namespace

Rfc2217Device::Rfc2217Device() : Rfc2217Device(Timing{}) {}

// discard_ is as large as raw_, so the waits during the open can take a full read and throw its
// data away. out_ has room for a write of 4098 bytes that are all 0xFF, each doubled on the wire;
// a longer write makes it grow.
Rfc2217Device::Rfc2217Device(Timing timing) : timing_(timing) {
  raw_.resize(RawBufferSize);
  discard_.resize(RawBufferSize);
  out_.reserve(2 * RawBufferSize + 16);
}

Rfc2217Device::~Rfc2217Device() { Close(); }

bool Rfc2217Device::Open(const std::string& name, std::int32_t baud) {
  // The connection in use stays as it is: its reader and sender may be at work on it.
  if (socket_.IsOpen()) {
    // Set by hand and not through Fail, which would mark the working connection as broken and stop
    // its reader and writer.
    std::lock_guard<std::mutex> lock(stateMutex_);
    errno_ = EBUSY;
    reason_ = "The network port " + where_ + " is already open.";
    return false;
  }
  {
    // Must come before the first step of the open: broken_ left over from an earlier connection
    // would end AwaitAnswers at once.
    std::lock_guard<std::mutex> lock(stateMutex_);
    broken_ = false;
    reason_.clear();
    errno_ = 0;
  }
  const std::optional<Rfc2217Address> address = ParseRfc2217Name(name);
  if (!address) {
    return Fail(EINVAL, "The port name " + name +
                            " is not of the form rfc2217://HOST:PORT (PORT a number from 1 to "
                            "65535, an IPv6 address in brackets), optionally followed by "
                            "?unchecked-parity.");
  }
  where_ = address->Text();
  uncheckedParity_ = address->UncheckedParity;
  // Nothing is open yet, so there is nothing to close. The steps below rely on a positive rate:
  // ConfigureLine casts it to unsigned, and RateTaken scales its tolerance by it.
  if (baud <= 0) return Fail(EINVAL, "The baud rate must be above 0.");
  baud_ = baud;
  if (!wake_.Open()) {
    // errno is recorded before Close, whose own system calls could overwrite it.
    Fail(errno, "");
    Close();
    return false;
  }
  // The first step that fails ends the chain with its reason recorded; Close leaves reason_ and
  // errno_ alone, so both can still be read after the failed open.
  if (!Connect(*address) || !Negotiate() || !ConfigureLine(baud) || !CheckParities()) {
    Close();
    return false;
  }
  return true;
}

bool Rfc2217Device::Connect(const Rfc2217Address& address) {
  TcpSocket::Error error;
  bool unknownHost = false;
  if (socket_.Connect(address.Host, address.Port, timing_.Connect, error, unknownHost)) {
    return true;
  }
  if (unknownHost) {
    return Fail(error.Code, "The host " + address.Host + " is not known: " + error.Text + ".");
  }
  if (error.Code == ECONNREFUSED) {
    return Fail(error.Code,
                "The connection to " + where_ + " was refused: no server listens on that port.");
  }
  if (error.Code == ETIMEDOUT) {
    return Fail(error.Code, "No answer from " + where_ + " within " +
                                std::to_string(timing_.Connect.count()) + " ms.");
  }
  return Fail(error.Code, "Cannot connect to " + where_ + ": " + error.Text + ".");
}

// Offers all options in one send, then reads until the server has answered the COM port option
// with DO or DONT, which Handle turns into the two flags. The answers to the other options are not
// waited for. The deadline is fixed once, so a server that keeps sending other things cannot
// stretch the wait.
bool Rfc2217Device::Negotiate() {
  using namespace Telnet;
  std::vector<std::uint8_t> offer;
  AppendNegotiation(offer, WILL, OptionBinary);
  AppendNegotiation(offer, DO, OptionBinary);
  AppendNegotiation(offer, WILL, OptionSuppressGoAhead);
  AppendNegotiation(offer, DO, OptionSuppressGoAhead);
  AppendNegotiation(offer, WILL, OptionComPort);
  if (!Send(offer)) return false;
  const Clock::time_point deadline = Clock::now() + timing_.Answer;
  while (!comPortAccepted_ && !comPortRefused_) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return Fail(EPROTO, "The server at " + where_ + " does not speak RFC 2217: no answer to " +
                              "the COM port option within " +
                              std::to_string(timing_.Answer.count()) + " ms.");
    }
    if (Receive(discard_.data(), discard_.size(), left, true).Status == ReadStatus::Failed)
      return false;
  }
  if (comPortRefused_) {
    return Fail(EPROTO, "The server at " + where_ + " refuses the COM port option of RFC 2217 " +
                            "(it is a telnet server, but no serial port server).");
  }
  return true;
}

bool Rfc2217Device::ConfigureLine(std::int32_t baud) {
  const auto rate = static_cast<std::uint32_t>(baud);
  // Most significant byte first, as telnet's COM port option wants it: 9600 is 0x2580 and goes out
  // as 00 00 25 80.
  const std::uint8_t baudValue[4] = {
      static_cast<std::uint8_t>(rate >> 24), static_cast<std::uint8_t>(rate >> 16),
      static_cast<std::uint8_t>(rate >> 8), static_cast<std::uint8_t>(rate)};
  const std::uint8_t eight = 8;
  const std::uint8_t one = 1;
  const std::uint8_t controls[3] = {ControlNoFlowControl, ControlDtrOff, ControlRtsOff};
  const std::uint8_t purge = PurgeReceiveBuffer;
  const std::size_t before = answers_;
  // HandleAnswer neither checks nor counts a parity answer that has no entry in the queue. Without
  // this one the count would stop at three of the four answers and the open would time out.
  ExpectParity(ParityNone);
  const std::uint8_t none = ParityNone;
  if (!SendComPort(SetBaudrate, baudValue, 4) || !SendComPort(SetDataSize, &eight, 1) ||
      !SendComPort(SetParityRequest, &none, 1) || !SendComPort(SetStopSize, &one, 1)) {
    return false;
  }
  for (const std::uint8_t control : controls) {
    if (!SendComPort(SetControl, &control, 1)) return false;
  }
  if (!SendComPort(PurgeData, &purge, 1)) return false;
  // Baud rate, data size, parity and stop size; the answers to the flow control, the
  // modem lines and the purge differ between servers and are not waited for.
  if (!AwaitAnswers(before + 4, "the line settings")) return false;
  // Checked before the tolerance, so that an answer that is no rate at all is shown as its raw
  // bytes and not as a baud rate the server chose.
  if (answeredBaud_ == 0 || answeredBaud_ > FastestBaud) {
    char bytes[16];
    std::snprintf(bytes, sizeof bytes, "%02X %02X %02X %02X", (answeredBaud_ >> 24) & 0xFF,
                  (answeredBaud_ >> 16) & 0xFF, (answeredBaud_ >> 8) & 0xFF, answeredBaud_ & 0xFF);
    return Fail(EPROTO, "The server at " + where_ + " answered the baud rate request with " +
                            bytes + ", which is no baud rate.");
  }
  if (!RateTaken(answeredBaud_, baud)) {
    return Fail(EINVAL, "The server at " + where_ + " runs the line at " +
                            std::to_string(answeredBaud_) + " baud, not at " +
                            std::to_string(baud) + ".");
  }
  if (answeredDataSize_ != 8 || answeredStopSize_ != 1) {
    return Fail(EINVAL, "The server at " + where_ + " cannot set 8 data bits and 1 stop bit.");
  }
  return !Broken();
}

// Sends the three requests without waiting in between, queueing 4, 5 and 1 for the answers to be
// matched in that order. No parity comes last, so the line ends as ConfigureLine left it. A
// mismatch is found in HandleAnswer, which breaks the device and so ends the wait.
bool Rfc2217Device::CheckParities() {
  const std::size_t before = answers_;
  for (const std::uint8_t parity : {ParityMark, ParitySpace, ParityNone}) {
    ExpectParity(parity);
    if (!SendComPort(SetParityRequest, &parity, 1)) return false;
  }
  if (!AwaitAnswers(before + 3, "MARK and SPACE parity")) return false;
  // The data the server had received before its purge came back are not for us.
  return !Broken();
}

// The count is a running total since the connection began, not a number of new answers: with none
// counted before, ConfigureLine waits for 4 and CheckParities then for 7. One deadline covers the
// whole group.
bool Rfc2217Device::AwaitAnswers(std::size_t count, const char* waitingFor) {
  const Clock::time_point deadline = Clock::now() + timing_.Answer;
  while (answers_ < count && !Broken()) {
    const auto left =
        std::chrono::duration_cast<std::chrono::microseconds>(deadline - Clock::now());
    if (left.count() <= 0) {
      return Fail(ETIMEDOUT, "The server at " + where_ + " did not confirm " + waitingFor +
                                 " within " + std::to_string(timing_.Answer.count()) + " ms.");
    }
    if (Receive(discard_.data(), discard_.size(), left, true).Status == ReadStatus::Failed)
      return false;
  }
  return !Broken();
}

void Rfc2217Device::Close() {
  {
    // Waits for a send in progress, so the socket is not closed under it.
    std::lock_guard<std::mutex> lock(sendMutex_);
    socket_.Close();
  }
  wake_.Close();
  // A subnegotiation left half read, old option flags, the answer count and parities still
  // unanswered would all be taken for the next connection's.
  decoder_ = TelnetDecoder();
  commands_.clear();
  comPortAccepted_ = comPortRefused_ = false;
  answers_ = 0;
  std::lock_guard<std::mutex> lock(stateMutex_);
  expectedParity_.clear();
}

bool Rfc2217Device::SetParity(Parity parity) {
  if (!socket_.IsOpen()) return Closed();
  if (Broken()) return false;
  const std::uint8_t code = ParityCode(parity);
  // Queued before the request is sent: the reader thread may see the answer before SendComPort
  // returns. True means only that the request went out; if the server sets another parity,
  // HandleAnswer breaks the device later and the next call fails.
  ExpectParity(code);
  return SendComPort(SetParityRequest, &code, 1);
}

bool Rfc2217Device::Write(const std::uint8_t* data, std::size_t count) {
  if (!socket_.IsOpen()) return Closed();
  if (Broken()) return false;
  std::lock_guard<std::mutex> lock(sendMutex_);
  out_.clear();
  Telnet::AppendData(out_, data, count);
  return Send(out_);
}

bool Rfc2217Device::SendComPort(std::uint8_t request, const std::uint8_t* value,
                                std::size_t count) {
  std::vector<std::uint8_t> payload{request};
  payload.insert(payload.end(), value, value + count);
  std::lock_guard<std::mutex> lock(sendMutex_);
  reply_.clear();
  Telnet::AppendSubnegotiation(reply_, Telnet::OptionComPort, payload.data(), payload.size());
  return Send(reply_);
}

// The caller holds sendMutex_, except during the open, when no other thread runs.
bool Rfc2217Device::Send(const std::vector<std::uint8_t>& bytes) {
  std::size_t done = 0;
  TcpSocket::Error error;
  while (done < bytes.size()) {
    // The socket may take only part: of 10 bytes it may accept 6, and the next round sends from
    // the seventh. A result of 0 leads to the wait for room below.
    const std::ptrdiff_t sent = socket_.Send(bytes.data() + done, bytes.size() - done, error);
    if (sent > 0) {
      done += static_cast<std::size_t>(sent);
      continue;
    }
    if (sent < 0) {
      return Fail(error.Code, "The connection to " + where_ + " was lost: " + error.Text + ".");
    }
    const TcpSocket::Wait wait = socket_.WaitWritable(wake_, error);
    if (wait == TcpSocket::Wait::Failed) return Fail(error.Code, "");
    // An Interrupt is left for the reader to consume: it means shutdown.
    if (wait == TcpSocket::Wait::Woken) return false;
  }
  return true;
}

ReadResult Rfc2217Device::Read(std::uint8_t* buffer, std::size_t max,
                               std::chrono::microseconds timeout) {
  if (!socket_.IsOpen()) {
    Closed();
    return {ReadStatus::Failed, 0};
  }
  if (Broken()) return {ReadStatus::Failed, 0};
  return Receive(buffer, max, timeout);
}

ReadResult Rfc2217Device::Receive(std::uint8_t* buffer, std::size_t max,
                                  std::chrono::microseconds timeout, bool untilCommand) {
  const bool forever = timeout.count() < 0;
  const Clock::time_point deadline = Clock::now() + (forever ? Clock::duration::zero() : timeout);
  for (;;) {
    // Inside a subnegotiation the wait ends at the latest when its rest is overdue.
    const bool unended = decoder_.InSubnegotiation();
    // The earlier of the two limits counts. With a time-out of 100 ms and a subnegotiation due in
    // 40 ms the wait ends after 40; due in 3000 ms, it ends after 100.
    const Clock::time_point until =
        unended && (forever || subnegotiationDue_ < deadline) ? subnegotiationDue_ : deadline;
    TcpSocket::Error error;
    const TcpSocket::Wait wait = socket_.WaitReadable(wake_, until, forever && !unended, error);
    if (wait == TcpSocket::Wait::Failed) {
      Fail(error.Code, "");
      return {ReadStatus::Failed, 0};
    }
    if (wait == TcpSocket::Wait::Woken) {
      wake_.Consume();
      return {ReadStatus::Interrupted, 0};
    }
    const bool ready = wait == TcpSocket::Wait::Ready;
    // Tested before the caller's time-out, so that when both have passed the overdue
    // subnegotiation is reported and not a merely quiet line.
    if (!ready && unended && Clock::now() >= subnegotiationDue_) {
      Fail(EPROTO, "The server at " + where_ +
                       " began a telnet subnegotiation that did not end within " +
                       std::to_string(timing_.Answer.count()) +
                       " ms; the bytes of the line after it were lost in it.");
      return {ReadStatus::Failed, 0};
    }
    if (!ready && Clock::now() >= deadline && !forever) return {ReadStatus::Timeout, 0};
    if (!ready) continue;
    // Decoding takes bytes out and adds none, so reading at most max bytes keeps the data within
    // the caller's buffer.
    const std::ptrdiff_t got = socket_.Receive(raw_.data(), std::min(max, raw_.size()), error);
    if (got == 0) {
      Fail(ECONNRESET, "The server at " + where_ + " closed the connection.");
      return {ReadStatus::Failed, 0};
    }
    if (got < 0) {
      if (error.Code == EAGAIN) continue;
      Fail(error.Code, "The connection to " + where_ + " was lost: " + error.Text + ".");
      return {ReadStatus::Failed, 0};
    }
    socket_.AcknowledgeAtOnce();
    // Has to hold this packet's commands only: CheckSubnegotiation and the untilCommand return
    // below both judge by whether it is empty.
    commands_.clear();
    const bool wasInside = decoder_.InSubnegotiation();
    const std::size_t data =
        decoder_.Decode(raw_.data(), static_cast<std::size_t>(got), buffer, commands_);
    for (const TelnetCommand& command : commands_) Handle(command);
    // Data decoded from the same packet is dropped here, since the failure goes first.
    if (Broken()) return {ReadStatus::Failed, 0};
    if (!CheckSubnegotiation(wasInside)) return {ReadStatus::Failed, 0};
    if (data > 0) return {ReadStatus::Data, data};
    // Timeout here may come before the time is up. Negotiate and AwaitAnswers look at their own
    // conditions and deadline again and call once more if needed.
    if (untilCommand && !commands_.empty()) return {ReadStatus::Timeout, 0};
  }
}

// A subnegotiation the server leaves open takes every byte after it: the host would see
// a silent line. One that has grown beyond any answer fails at once; the time an open
// one may take is watched by Receive.
bool Rfc2217Device::CheckSubnegotiation(bool wasInside) {
  if (decoder_.Overran()) {
    return Fail(EPROTO, "The server at " + where_ +
                            " sent a telnet subnegotiation longer than any RFC 2217 answer (more "
                            "than " +
                            std::to_string(TelnetDecoder::LongestSubnegotiation) +
                            " bytes); the bytes of the line after it were lost in it.");
  }
  // A new one began in this packet (or one ended and the next began): its time starts.
  if (decoder_.InSubnegotiation() && (!wasInside || !commands_.empty())) {
    // A packet that merely continues an open subnegotiation does not move the limit; otherwise a
    // server sending it byte by byte could hold the line silent for long.
    subnegotiationDue_ = Clock::now() + timing_.Answer;
  }
  return true;
}

// Replies only where the opening offer has not already spoken. WILL for the COM port option gets a
// DO because Negotiate offered just our own WILL for it; for the other two options both directions
// were offered, and answering again could start an endless exchange. A foreign option is declined,
// DO with WONT and WILL with DONT.
void Rfc2217Device::Handle(const TelnetCommand& command) {
  using namespace Telnet;
  const std::uint8_t option = command.Option;
  const bool ours =
      option == OptionBinary || option == OptionSuppressGoAhead || option == OptionComPort;
  std::vector<std::uint8_t> answer;
  switch (command.Verb) {
    case DO:
      if (option == OptionComPort) comPortAccepted_ = true;
      // Our own options were offered at the start; everything else is declined.
      if (!ours) AppendNegotiation(answer, WONT, option);
      break;
    case DONT:
      if (option == OptionComPort) comPortRefused_ = true;
      break;
    case WILL:
      if (option == OptionComPort) AppendNegotiation(answer, DO, option);
      if (!ours) AppendNegotiation(answer, DONT, option);
      break;
    case SB:
      if (option == OptionComPort) HandleAnswer(command.Payload);
      break;
    default:
      break;
  }
  if (answer.empty()) return;
  std::lock_guard<std::mutex> lock(sendMutex_);
  Send(answer);
}

void Rfc2217Device::HandleAnswer(const std::vector<std::uint8_t>& payload) {
  // Codes below 100 are not answers. An answer of 101 becomes request 1, the baud rate; one of
  // 112, to the purge, becomes 12 and falls to the default, which leaves it uncounted.
  if (payload.size() < 2 || payload[0] < ServerOffset) return;
  const std::uint8_t request = static_cast<std::uint8_t>(payload[0] - ServerOffset);
  const std::uint8_t value = payload[1];
  switch (request) {
    case SetBaudrate:
      if (payload.size() < 5) return;
      // Each byte is widened before the shift, as a promoted int could overflow at 24 bits. 00 00
      // 25 80 gives 0x25 * 256 + 0x80 = 9600.
      answeredBaud_ = (std::uint32_t{payload[1]} << 24) | (std::uint32_t{payload[2]} << 16) |
                      (std::uint32_t{payload[3]} << 8) | payload[4];
      break;
    case SetDataSize:
      answeredDataSize_ = value;
      break;
    case SetStopSize:
      answeredStopSize_ = value;
      break;
    case SetParityRequest: {
      std::unique_lock<std::mutex> lock(stateMutex_);
      if (expectedParity_.empty()) return;
      // TCP keeps the order, so the oldest request belongs to this answer. If 4 was asked and 1
      // comes back, the message says that MARK is not carried and that no parity was set. With
      // uncheckedParity_ the entry is still taken and counted, only the difference is ignored.
      const std::uint8_t asked = expectedParity_.front();
      expectedParity_.pop_front();
      // Fail locks stateMutex_ itself, and the mutex is not recursive: still holding it would
      // deadlock.
      lock.unlock();
      if (value != asked && !uncheckedParity_) {
        Fail(EPROTO, "The server at " + where_ + " does not carry " + ParityName(asked) +
                         " parity (it set " + ParityName(value) +
                         " parity): the ninth bit cannot be sent through it.");
      }
      break;
    }
    default:
      return;
  }
  ++answers_;
}

void Rfc2217Device::ExpectParity(std::uint8_t value) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  expectedParity_.push_back(value);
}

// Takes no mutex, so it also wakes a Send that is waiting for room while holding sendMutex_.
void Rfc2217Device::Interrupt() { wake_.Signal(); }

std::chrono::microseconds Rfc2217Device::CharacterTime() const { return CharacterTimeAt(baud_); }

std::chrono::microseconds Rfc2217Device::ChunkGap() const { return ChunkGapAt(baud_, ShortestGap); }

std::string Rfc2217Device::LastError() const {
  // The copy is made under the lock because Fail may be assigning the text on another thread.
  std::lock_guard<std::mutex> lock(stateMutex_);
  return reason_;
}

// The first reason stays: a dropped connection makes the calls after it fail too.
bool Rfc2217Device::Fail(int error, const std::string& reason) {
  std::lock_guard<std::mutex> lock(stateMutex_);
  if (!broken_) {
    errno_ = error;
    reason_ = reason;
  }
  // An empty reason records the errno but leaves the device usable, so a later call tries the
  // socket again; a reason given makes the failure last until the next Open.
  if (!reason.empty()) broken_ = true;
  return false;
}
