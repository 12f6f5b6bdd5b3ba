#pragma once

#include <array>
#include <optional>

#include "link/comport.h"
#include "link/framedmessage.h"
#include "link/receiver.h"
#include "link/replydispatch.h"

// Active while a reply frame is awaited. It takes four bytes at a time, from one piece
// or several, and hands each frame whose byte 0 is not 0 to the dispatch; a frame whose
// byte 0 is 0 is dropped. A begun frame is dropped when the line was quiet before the
// next bytes (they start a new one), and when an exchange begins.
class FrameReceiver : public Receiver {
 public:
  explicit FrameReceiver(const COMport& port) : port_(port) {}

  void Receive() override;
  std::int32_t Takes(std::int32_t waiting) const override;
  std::int32_t Awaits() const override { return message_.Missing(); }
  void DropPartial() override { message_.Clear(); }
  // Where decoded frames go; null drops them.
  void SetDispatch(ReplyDispatch* dispatch) { dispatch_ = dispatch; }
  // Four bytes that are no reply but a late repeat of the signature reply just taken
  // (a device that answered an earlier query late); dropped when they come.
  void SetLateSignatureReply(const std::optional<std::array<std::uint8_t, FrameBytes>>& reply) {
    lateSignature_ = reply;
  }

 private:
  const COMport& port_;
  ReplyDispatch* dispatch_ = nullptr;
  FramedMessage message_;
  std::optional<std::array<std::uint8_t, FrameBytes>> lateSignature_;
};
