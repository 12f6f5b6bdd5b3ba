// Bus files: devices, settings, initial memory, state between runs, and every refusal.
#include <filesystem>
#include <fstream>

#include "buskit.h"
#include "platform/executablefolder.h"

namespace {

namespace fs = std::filesystem;

// Checks that a simulated bus can be set up from a text file of key=value lines, and that faulty
// files are refused with a reason. The fixture gives a test its own temporary directory with three
// model files, and the test adds a bus file there and opens it through a "sim:" port name. What
// was read is then checked on the device objects, in their memory, or by sending real frames over
// the bus. The SimBus is a local of the test body, so it is gone before TearDown deletes the
// directory it may have saved state into.
class BusFileTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The process id and the test name keep tests that run in parallel out of each other's files.
    // Removing the directory first clears what a killed run with the same id may have left.
    dir = fs::temp_directory_path() /
          ("simbus-" + std::to_string(::getpid()) + "-" +
           ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(dir);
    fs::create_directories(dir / "models");
    // FLASHEND and PAGESIZE count 16-bit words and the two END values are last addresses, so flash
    // is (0x3FFF + 1) * 2 = 32768 bytes, a page 64 * 2 = 128 bytes and the EEPROM 0x3FF + 1 = 1024
    // bytes.
    Write("models/1E950F.cfg",
          "DEVICE=ATmega328P\nFLASHEND=0x3FFF\nEEPROMEND=0x3FF\nPAGESIZE=64\n");
    // Different on purpose in form: CRLF line ends, keys in mixed case, and $ as the hex prefix.
    // It gives 256 bytes of flash, 32 of EEPROM and 64-byte pages.
    Write("models/1E9999.cfg", "DEVICE=Tiny\r\nflashend=$7F\r\nEepromEnd=31\r\nPageSize=32\r\n");
    // The space after 64 is the point of this file: the value must be refused as no integer, so it
    // must not be trimmed away here.
    Write("models/1E9998.cfg", "DEVICE=Broken\nFLASHEND=0x7F\nEEPROMEND=31\nPAGESIZE=64 \n");
  }
  void TearDown() override { fs::remove_all(dir); }

  // Binary mode keeps \n and \r\n exactly as the test wrote them. The stream is a temporary that
  // closes at the end of the statement, so the file is complete before a bus opens it.
  void Write(const std::string& name, const std::string& text) {
    std::ofstream(dir / name, std::ios::binary) << text;
  }

  std::string Port(const std::string& name = "bus.cfg") { return "sim:" + (dir / name).string(); }

  fs::path dir;
};

TEST_F(BusFileTest, DevicesGetTheirGeometryFromTheModelFiles) {
  // Also covers a comment line, an address in hex (0x0C is 12) and a line without an equals sign,
  // which is skipped and does not make Open fail.
  Write(
      "bus.cfg",
      "# two boards\nModels=models\nTimeScale=0.01\n5=1E950F\n0x0C=1E9999\nno equals sign here\n");
  SimBus bus;
  ASSERT_TRUE(bus.Open(Port(), 9600)) << bus.LastError();
  EXPECT_EQ(bus.Addresses(), (Bytes{5, 12}));
  EXPECT_EQ(bus.TimeScale(), 0.01);
  bus.WithDevice(5, [](LoaderDevice& d) {
    EXPECT_EQ(d.Signature(), 0x1E950Fu);
    EXPECT_EQ(d.FlashSize(), 32768u);
    EXPECT_EQ(d.EepromSize(), 1024u);
    EXPECT_EQ(d.PageSize(), 128u);
  });
  bus.WithDevice(12, [](LoaderDevice& d) {
    EXPECT_EQ(d.FlashSize(), 256u);
    EXPECT_EQ(d.EepromSize(), 32u);
    EXPECT_EQ(d.PageSize(), 64u);
  });
}

TEST_F(BusFileTest, DeviceSettingsIgnoreLetterCaseAndTheFirstOneCounts) {
  // PageWriteMs stands here twice in different case, and 2.5 must win over the later 7. Times may
  // be fractions: .5 ms becomes 500 microseconds. SignatureAddress=300 does not fit a byte and
  // wraps to 300 - 256 = 44.
  Write("bus.cfg",
        "Models=models\n5=1E9999\n5.pagewritems=2.5\n5.PAGEWRITEMS=7\n5.EepromByteMs=.5\n5."
        "AckGapMs=3\n"
        "5.RxTimeoutMs=50\n5.ReplyDelayMs=1\n5.NoAnswer=0\n5.StopAfterFrames=7\n5.BadChecksum=2\n"
        "5.BadChecksumPage=3\n5.ReplyAddress=9\n5.SignatureAddress=300\n5.Unsupported=0xFE,$FB\n5."
        "Overrun=3\n"
        "5.SplitAt=10,65\n5.SplitPauseMs=4\n5.FlashWriteErrorAt=0x46\n5.EepromWriteErrorAt=1\n"
        "5.OutOfRangeFromPage=2\n5.AddressPauseMs=0\n5.PageOrder=ZeroLast\n");
  SimBus bus;
  ASSERT_TRUE(bus.Open(Port(), 9600)) << bus.LastError();
  bus.WithDevice(5, [](LoaderDevice& d) {
    using namespace std::chrono;
    EXPECT_EQ(d.Timings().PageWrite, microseconds(2500));
    EXPECT_EQ(d.Timings().EepromByte, microseconds(500));
    EXPECT_EQ(d.Timings().AckGap, milliseconds(3));
    EXPECT_EQ(d.Timings().RxTimeout, milliseconds(50));
    EXPECT_EQ(d.Timings().ReplyDelay, milliseconds(1));
    EXPECT_EQ(d.Timings().AddressPause, milliseconds(0));
    const LoaderFaults& f = d.Faults();
    EXPECT_FALSE(f.NoAnswer);
    EXPECT_EQ(f.StopAfterFrames, 7);
    EXPECT_EQ(f.BadChecksumBlocks, 2);
    EXPECT_EQ(f.BadChecksumPage, 3);
    EXPECT_EQ(f.ReplyAddress, 9);
    EXPECT_EQ(f.SignatureAddress, 44);  // stored as a byte
    EXPECT_EQ(f.Unsupported, (std::set<std::uint8_t>{0xFB, 0xFE}));
    EXPECT_EQ(f.Overrun, 3);
    EXPECT_EQ(f.SplitAt, (std::vector<std::size_t>{10, 65}));
    EXPECT_EQ(f.SplitPause, milliseconds(4));
    EXPECT_EQ(f.FlashWriteErrorAt, 0x46);
    EXPECT_EQ(f.EepromWriteErrorAt, 1);
    EXPECT_EQ(f.OutOfRangeFromPage, 2);
    EXPECT_EQ(f.Order, PageOrder::ZeroLast);
  });
}

TEST_F(BusFileTest, InitialMemoryFromHexFiles) {
  // Flash: 2 bytes at 0, then 2 bytes at 0x10 + 0x0020 through a segment record;
  // EEPROM: 3 bytes at 4 through a linear record of 0. The start record is skipped.
  Write("blink.hex",
        ":020000000102FB\n:020000020001FB\n:020020000A0BC9\n:0400000300000000F9\n:00000001FF\n");
  Write("data.eep", ":020000040000FA\r\n:03000400AABBCCC8\r\n:00000001FF\r\n");
  Write("bus.cfg", "Models=models\n5=1E9999\n5.Flash=blink.hex\n5.Eeprom=data.eep\n");
  SimBus bus;
  ASSERT_TRUE(bus.Open(Port(), 9600)) << bus.LastError();
  // Memory that no record names stays erased at 0xFF, so comparing the whole flash also catches
  // bytes written to a wrong place.
  Bytes flash = Repeat(0xFF, 256);
  flash[0] = 0x01;
  flash[1] = 0x02;
  flash[0x30] = 0x0A;
  flash[0x31] = 0x0B;
  EXPECT_EQ(bus.Flash(5), flash);
  Bytes eeprom = Repeat(0xFF, 32);
  eeprom[4] = 0xAA;
  eeprom[5] = 0xBB;
  eeprom[6] = 0xCC;
  EXPECT_EQ(bus.Eeprom(5), eeprom);
}

TEST_F(BusFileTest, StateDirectoryCarriesMemoryFromOneRunToTheNext) {
  Write("bus.cfg", "Models=models\nTimeScale=0.01\n5=1E9999\n5.State=state\n");
  {
    SimBus bus;
    ASSERT_TRUE(bus.Open(Port(), 9600)) << bus.LastError();
    // Three data bytes and their checksum, low byte first: 1 + 2 + 3 = 0x0006, and 0x0006 + 0xFFFA
    // is 0 in 16 bits, which gives 0xFA, 0xFF.
    const Bytes block{0x01, 0x02, 0x03, 0xFA, 0xFF};
    SendCommandFrame(bus, 5, 0xFC, 0x00, 0x03);
    // The device answers the command with a request for the block. Sending the block before that
    // has ended would make the two collide on the line and damage both.
    ASSERT_TRUE(bus.WaitQuiet(std::chrono::seconds(5)));
    bus.Write(block.data(), block.size());
    ASSERT_TRUE(bus.WaitQuiet(std::chrono::seconds(5)));
    // Looked up while the first bus is still open, so the test fails if the state is written only
    // on closing.
    EXPECT_TRUE(fs::exists(dir / "state" / "5-eeprom.bin"));  // saved when the write ended
  }
  SimBus next;
  ASSERT_TRUE(next.Open(Port(), 9600)) << next.LastError();
  Bytes expected = Repeat(0xFF, 32);
  expected[0] = 0x01;
  expected[1] = 0x02;
  expected[2] = 0x03;
  EXPECT_EQ(next.Eeprom(5), expected);
  EXPECT_EQ(next.Flash(5), Repeat(0xFF, 256));
}

TEST_F(BusFileTest, RefusedBusFiles) {
  // The bytes before the checksum add up to 0x05, so a valid record would end in FB; 0B makes the
  // sum 0x10 instead of 0.
  Write("bad.hex", ":0200000001020B\n");
  struct Case {
    const char* what;
    std::string text;  // empty: no bus file at all
    // Only a part of the expected message: it is searched for anywhere in LastError, so text
    // around it may differ.
    std::string reason;
  };
  // Line numbers in the reasons count from 1. In the case of the second device, 0x105 is 261,
  // which as a byte is 5 and so meets the device already there.
  const Case cases[] = {
      {"missing bus file", "", "Cannot open file "},
      {"signature not six digits", "Models=models\n5=1E95\n",
       "line 2: '1E95' is not a six-digit signature"},
      {"no model file", "Models=models\n5=1E0000\n",
       "line 2: Cannot open file " + (dir / "models/1E0000.cfg").string()},
      {"model value no integer", "Models=models\n5=1E9998\n", "'64 ' is not a valid integer value"},
      {"unknown bus setting", "Models=models\nTimescail=1\n",
       "line 2: unknown setting 'Timescail'"},
      {"unknown device setting", "Models=models\n5=1E9999\n5.Flsh=x.hex\n",
       "line 3: unknown setting '5.Flsh'"},
      {"setting without device", "Models=models\n5=1E9999\n6.NoAnswer=1\n",
       "line 3: setting '6.NoAnswer' for address 6"},
      {"second device at an address", "Models=models\n5=1E9999\n0x105=1E9999\n",
       "line 3: a second device at address 5"},
      {"address 0", "Models=models\n0=1E9999\n", "line 2: 0 is not a bus address"},
      {"time scale zero", "TimeScale=0\n", "line 1: TimeScale must lie above 0"},
      {"echo neither 0 nor 1", "Echo=yes\n", "line 1: Echo must be 0 or 1"},
      {"adapter packet 0", "AdapterPacket=0\n", "line 1: AdapterPacket must be at least 1"},
      {"adapter latency negative", "AdapterLatencyMs=-16\n",
       "line 1: AdapterLatencyMs: '-16' is not a valid number"},
      {"time scale no number", "TimeScale=fast\n",
       "line 1: TimeScale: 'fast' is not a valid number"},
      {"decimal comma", "Models=models\n5=1E9999\n5.PageWriteMs=3,3\n",
       "line 3: 5.PageWriteMs: '3,3' is not a valid number"},
      {"negative count", "Models=models\n5=1E9999\n5.Overrun=-1\n",
       "line 3: 5.Overrun: '-1' is negative"},
      {"count no integer", "Models=models\n5=1E9999\n5.BadChecksum=two\n",
       "'two' is not a valid integer value"},
      {"missing hex file", "Models=models\n5=1E9999\n5.Flash=none.hex\n",
       "Cannot open file " + (dir / "none.hex").string()},
      {"bad hex record", "Models=models\n5=1E9999\n5.Flash=bad.hex\n",
       "bad.hex, line 1: record checksum error"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Without this the file of the case before would still be there, and the case with empty text
    // would not test a missing file.
    fs::remove(dir / "bus.cfg");
    if (!c.text.empty()) Write("bus.cfg", c.text);
    SimBus bus;
    EXPECT_FALSE(bus.Open(Port(), 9600));
    EXPECT_FALSE(bus.IsOpen());
    EXPECT_NE(bus.LastError().find(c.reason), std::string::npos) << bus.LastError();
  }
}

TEST_F(BusFileTest, FileBusNeedsASimPortNameAndABaudRate) {
  Write("bus.cfg", "Models=models\n5=1E9999\n");
  SimBus bus;
  EXPECT_FALSE(bus.Open((dir / "bus.cfg").string(), 9600));
  EXPECT_NE(bus.LastError().find("is not a simulated bus"), std::string::npos);
  EXPECT_FALSE(bus.Open(Port(), 0));
  // The same object opens after two refusals, so a failed Open must leave the bus usable.
  EXPECT_TRUE(bus.Open(Port(), 9600));
}

// Only tests read the wire log: a bus from a file (the window's, the command line's)
// keeps none until a limit is set.
TEST_F(BusFileTest, FileBusKeepsNoWireLogUnlessALimitIsSet) {
  Write("bus.cfg", "Models=models\nTimeScale=0.01\n5=1E9999\n");
  SimBus bus;
  ASSERT_TRUE(bus.Open(Port(), 9600)) << bus.LastError();
  // An ASSERT that fails in here leaves only the lambda, not the test; the checks after each call
  // still run.
  const auto ask = [&] {
    SendCommandFrame(bus, 5, 0xFF, 0x00, 0x00);
    ASSERT_TRUE(bus.WaitQuiet(std::chrono::seconds(10)));
  };
  ask();
  EXPECT_TRUE(bus.WireLog().empty());
  // Shows that the exchange did take place, so the empty log above is not just a silent bus.
  EXPECT_EQ(bus.Counters(5).FramesReceived, 1);
  bus.SetWireLogLimit(64);
  ask();
  // Four each way: the address and three command bytes out, the four-byte signature reply back.
  // The first exchange is not among them, as logging began with the limit.
  EXPECT_EQ(bus.HostCharacters().size(), 4u);
  EXPECT_EQ(bus.DeviceCharacters().size(), 4u);
}

// AdapterLatencyMs turns the adapter model on: a late reader gets the acknowledge frame
// and the page after it in one Read. The first AdapterPacket counts.
TEST_F(BusFileTest, AdapterSettings) {
  // A packet of 200 is larger than the 70-byte answer, so no full packet hands it over early and
  // only the latency timer does. The second AdapterPacket is no number, yet Open succeeds because
  // a repeated setting is passed over.
  Write("bus.cfg",
        "Models=models\nTimeScale=0.01\nadapterlatencyms=16\nAdapterPacket=200\n"
        "AdapterPacket=x\n5=1E9999\n");
  SimBus bus;
  ASSERT_TRUE(bus.Open(Port(), 9600)) << bus.LastError();
  SendCommandFrame(bus, 5, 0xFB, 0x00, 0x00);
  ASSERT_TRUE(bus.WaitQuiet(std::chrono::seconds(5)));
  // Two timer periods at the bus's time scale, 16 ms * 0.01 * 2 = 0.32 ms, since the Read below
  // has a timeout of 0 and does not wait for the handover itself.
  std::this_thread::sleep_for(std::chrono::milliseconds(16) * 0.01 * 2);
  std::uint8_t buffer[256];
  const ReadResult r = bus.Read(buffer, sizeof buffer, std::chrono::microseconds(0));
  ASSERT_EQ(r.Status, ReadStatus::Data);
  // The acknowledge frame, one page of 32 words and the two checksum bytes.
  EXPECT_EQ(r.Count, 4u + 64u + 2u);
}

TEST_F(BusFileTest, ModelsBesideTheExecutableByDefault) {
  const fs::path shipped = fs::path(ExecutableFolder()) / "AVR_signatures" / "1E950F.cfg";
  if (!fs::exists(shipped)) GTEST_SKIP() << "no model files beside the test executable";
  // No Models line here, so the model must be found in the folder beside the executable; the
  // copies in the temporary directory are not named anywhere.
  Write("bus.cfg", "5=1E950F\n");
  SimBus bus;
  ASSERT_TRUE(bus.Open(Port(), 9600)) << bus.LastError();
  bus.WithDevice(5, [](LoaderDevice& d) { EXPECT_EQ(d.FlashSize(), 32768u); });
}

}  // namespace
