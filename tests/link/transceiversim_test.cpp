// The host side end to end on the simulated bus: the characters on the line with their
// ninth bit, and the chunks the receivers make of the devices' answers.
#include <gtest/gtest.h>

#include "image/datacontainer.h"
#include "link/transceiver.h"
#include "linktestsupport.h"
#include "sim/sharedserialdevice.h"
#include "sim/simbus.h"

namespace {

using Strings = std::vector<std::string>;
constexpr std::size_t PageSize = 128;

// Fills exactly the first flash page with the values 1 to 128, so a byte's value gives its
// position: offset 0 holds 0x01 and offset 127 holds 0x80. The page-split test relies on this to
// recognize the two halves.
LoaderSetup Device(std::uint8_t address, std::uint32_t signature) {
  LoaderSetup setup;
  setup.Address = address;
  setup.Signature = signature;
  setup.FlashSize = 16384;
  setup.EepromSize = 512;
  setup.PageSize = PageSize;
  for (std::size_t i = 0; i < PageSize; ++i)
    setup.Flash.push_back(static_cast<std::uint8_t>(i + 1));
  return setup;
}

// Renders each character as two hex digits and the state of its ninth bit, M when it is set and S
// when it is clear: 0x07 with the bit set becomes "07M". A whole line can then be compared in one
// readable list.
Strings Characters(const std::vector<WireCharacter>& characters) {
  Strings text;
  char one[8];
  for (const WireCharacter& c : characters) {
    std::snprintf(one, sizeof one, "%02X%c", c.Byte, c.NinthBit ? 'M' : 'S');
    text.emplace_back(one);
  }
  return text;
}

// Long signature waits take the answer however late the bus runs.
class TransceiverOnSimBus : public ::testing::Test {
 protected:
  // A derived fixture can pass other timings; the transceiver takes them at construction, before
  // SetUp opens the port.
  explicit TransceiverOnSimBus(
      const ProtocolTimings& timings = {.SignatureWait = std::chrono::milliseconds(1000)})
      : transceiver(port, timings) {}

  std::shared_ptr<SimBus> bus = std::make_shared<SimBus>(SimBusOptions{});
  // Declared before the transceiver, which is constructed on it: members are built in this order
  // and destroyed in reverse.
  COMport port;
  Transceiver transceiver;
  RecordingDispatch dispatch;

  void SetUp() override {
    // Address and signature both differ between the two devices, so a reply shows which of them
    // sent it.
    bus->AddDevice(Device(5, 0x1E9502));
    bus->AddDevice(Device(7, 0x1E9705));
    // The factory ignores the port name and holds its own reference to the bus, so what the port
    // opens and what the tests inspect are the same bus.
    port.SetDeviceFactory([bus = bus](const std::string&) { return ShareSerialDevice(bus); });
    transceiver.SetReplyDispatch(&dispatch);
    transceiver.StopListening();
    ASSERT_TRUE(transceiver.Open("sim:bus", 115200));
  }
  // Waits for the port's writer first and for a quiet bus second, and only then copies the
  // characters. A copy taken earlier could miss the end of a frame still on its way.
  Strings HostLine() {
    port.WaitForWriter();
    EXPECT_TRUE(bus->WaitQuiet(std::chrono::seconds(10)));
    return Characters(bus->HostCharacters());
  }
};

TEST_F(TransceiverOnSimBus, OnlyTheAddressedDeviceAnswersTheSignatureQuery) {
  const Signature found = transceiver.ReadSignature(7);
  EXPECT_EQ(found.Address(), 7);
  EXPECT_EQ(found.ToHex(), "1E9705");
  // Only the address byte carries the ninth bit. The device's reply has it clear throughout, even
  // on its address, and gives the signature high byte first: 0x1E9705 arrives as 1E, 97, 05.
  EXPECT_EQ(HostLine(), (Strings{"07M", "FFS", "00S", "00S"}));
  EXPECT_EQ(Characters(bus->DeviceCharacters()), (Strings{"07S", "1ES", "97S", "05S"}));
}

// The protocol's own signature wait.
class TransceiverOnSimBusQuickWait : public TransceiverOnSimBus {
 protected:
  TransceiverOnSimBusQuickWait() : TransceiverOnSimBus(ProtocolTimings()) {}
};

TEST_F(TransceiverOnSimBusQuickWait, NobodyAtTheAddressCostsFourQueries) {
  EXPECT_TRUE(transceiver.ReadSignature(9) == 0u);
  // Four equal queries of four characters make 16 in all; a fifth attempt, or a missing one, would
  // change the list's length.
  Strings four;
  for (int i = 0; i < 4; ++i) four.insert(four.end(), {"09M", "FFS", "00S", "00S"});
  EXPECT_EQ(HostLine(), four);
  EXPECT_TRUE(bus->DeviceCharacters().empty());
}

TEST_F(TransceiverOnSimBus, PrefixGoesOutWithTheNinthBitClearAndTheDeviceStillAnswers) {
  // The first prefix byte equals the address of a device on the bus. The ninth bit alone tells it
  // from a real address byte: 05 appears on the line first as "05S" and then as "05M", and the
  // query still has to be answered.
  const std::uint8_t prefix[] = {0x05, 0x55};
  ASSERT_TRUE(transceiver.SetPrefix(DataContainer(prefix, 2)));
  EXPECT_EQ(transceiver.ReadSignature(5).ToHex(), "1E9502");
  EXPECT_EQ(HostLine(), (Strings{"05S", "55S", "05M", "FFS", "00S", "00S"}));
}

TEST_F(TransceiverOnSimBus, BlockLeavesAsDataAndChecksumWithTheNinthBitClear) {
  const std::uint8_t block[] = {0x01, 0x02, 0x03};
  ASSERT_TRUE(transceiver.SendBlock(DataContainer(block, 3)));
  // The sum is 1 + 2 + 3 = 6 and its two's complement is 0x10000 - 6 = 0xFFFA, sent low byte first
  // as FA, FF.
  EXPECT_EQ(HostLine(), (Strings{"01S", "02S", "03S", "FAS", "FFS"}));
}

TEST_F(TransceiverOnSimBus, PageSplitOnTheLineArrivesAsSeveralDataChunks) {
  LoaderFaults faults;
  // Cuts the 130 bytes of page and checksum after bytes 64 and 128, which gives chunks of 64, 64
  // and 2.
  faults.SplitAt = {64, PageSize};
  bus->SetFaults(5, faults);
  std::size_t received = 0;
  // The switch to data is made inside the frame handler, as soon as the announcement is in,
  // because the page follows it without a further command from the host.
  dispatch.OnFrame = [&](const ReplyFrame& frame) {
    if (frame.Code == REPLY_PAGE_FOLLOWS)
      transceiver.ListenForData(static_cast<std::int32_t>(PageSize) + BlockChecksumBytes);
  };
  dispatch.OnData = [&](const DataContainer& chunk) { received += chunk.Length(); };
  ASSERT_TRUE(transceiver.SendCommand(CommandFrame(5, CMD_READ_PAGE, 0)));
  // Waits for the byte total, not for a number of chunks, so that a wrong split shows up in the
  // checks below and not as a timeout.
  ASSERT_TRUE(ProcessEventsUntil([&] { return received >= PageSize + 2; }));
  ASSERT_EQ(dispatch.Frames.size(), 1u);
  EXPECT_EQ(dispatch.Frames[0].Code, REPLY_PAGE_FOLLOWS);
  ASSERT_EQ(dispatch.Data.size(), 3u);
  EXPECT_EQ(dispatch.Data[0].Length, 64u);
  EXPECT_EQ(dispatch.Data[1].Length, 64u);
  EXPECT_EQ(dispatch.Data[2].Length, 2u);
  EXPECT_EQ(dispatch.Data[0].Data[0], 0x01);
  // Byte 63 of the second chunk is page offset 127, the last data byte, with the value 128.
  EXPECT_EQ(dispatch.Data[1].Data[63], 0x80);
}

TEST_F(TransceiverOnSimBus, UnsupportedCommandComesBackAsAFrame) {
  LoaderFaults faults;
  faults.UnsupportedAll = true;
  bus->SetFaults(7, faults);
  ASSERT_TRUE(transceiver.SendCommand(CommandFrame(7, CMD_READ_EEPROM, 0)));
  ASSERT_TRUE(ProcessEventsUntil([&] { return !dispatch.Frames.empty(); }));
  EXPECT_EQ(dispatch.Frames[0].Address, 7);
  EXPECT_EQ(dispatch.Frames[0].Code, REPLY_UNSUPPORTED);
}

}  // namespace

// The pauses count on the line: 4 ms of silence and one character time after each
// address byte has left it (at 9600 baud the byte itself takes over a millisecond, 1146 us
// with its 11 bits), and 100 ms from the end of
// an unanswered query to the next attempt. Only lower bounds: a loaded machine may be
// later, never earlier.
TEST(TransceiverPausesOnSimBus, PausesBeginOnceTheBytesHaveLeftTheLine) {
  // No device is added, so nothing ever answers and the line carries the host's characters alone.
  auto bus = std::make_shared<SimBus>(SimBusOptions{});
  COMport port;
  Transceiver transceiver{port};
  port.SetDeviceFactory([bus](const std::string&) { return ShareSerialDevice(bus); });
  transceiver.StopListening();
  // At 9600 baud the byte's own time counts: at 115200 its 11 bits would last only about 95 us,
  // and a pause started too early would hardly show.
  ASSERT_TRUE(transceiver.Open("sim:bus", 9600));
  for (int i = 0; i < 5; ++i) transceiver.Transmit(CommandFrame(9, CMD_READ_PAGE, i));
  EXPECT_TRUE(transceiver.ReadSignature(9) == 0u);
  port.WaitForWriter();
  ASSERT_TRUE(bus->WaitQuiet(std::chrono::seconds(10)));
  const std::vector<WireCharacter> host = bus->HostCharacters();
  // Five commands and the four attempts of the unanswered query, four characters each: 36.
  ASSERT_EQ(host.size(), 9u * 4u);
  for (std::size_t i = 0; i < host.size(); i += 4) {
    SCOPED_TRACE(i / 4);
    ASSERT_TRUE(host[i].NinthBit);
    EXPECT_FALSE(host[i + 1].NinthBit);
    // 11 bits at 9600 baud last 1145.8 us; the bound is rounded down so that it never asks for
    // more than one character time.
    EXPECT_GE(host[i + 1].Start - host[i].End, std::chrono::microseconds(4000 + 1145));
  }
  // Index 20 starts the first query, which follows a command and not an unanswered query. The
  // check therefore begins at 24, the second query, and covers the three gaps between the four
  // attempts.
  for (std::size_t i = 5 * 4 + 4; i < host.size(); i += 4) {
    EXPECT_GE(host[i].Start - host[i - 1].End, std::chrono::milliseconds(100));
  }
  port.Close();
}
