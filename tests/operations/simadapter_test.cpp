// The operations on a simulated bus whose host adapter is a USB one: bytes reach the
// host in bursts at a 16 ms latency timer and in 62-byte packets, so a reply frame and
// the block after it often come out of one read, and a block in several.
#include <mutex>
#include <thread>

#include "operationkind.h"
#include "operationsfixture.h"
#include "sim/sharedserialdevice.h"

namespace {

// What the host's reader got from each Read. With `late` above 0 the reader is late on
// purpose: once a Read has a first byte it waits that long and then takes everything
// handed over by then, as a reader that a loaded machine runs late.
class ReadRecorder : public SharedSerialDevice {
 public:
  ReadRecorder(std::shared_ptr<SerialDevice> line, std::chrono::microseconds late)
      : SharedSerialDevice(std::move(line)), late_(late) {}

  ReadResult Read(std::uint8_t* buffer, std::size_t max,
                  std::chrono::microseconds timeout) override {
    const bool lateRead = late_.count() > 0 && max > 1;
    ReadResult r = SharedSerialDevice::Read(buffer, lateRead ? 1 : max, timeout);
    if (lateRead && r.Status == ReadStatus::Data) {
      std::this_thread::sleep_for(late_);
      const ReadResult more = SharedSerialDevice::Read(buffer + 1, max - 1, {});
      if (more.Status == ReadStatus::Data) r.Count += more.Count;
      if (more.Status == ReadStatus::Interrupted) Interrupt();  // for the reader's next Read
    }
    if (r.Status == ReadStatus::Data) {
      std::lock_guard lock(mutex_);
      reads_.emplace_back(buffer, buffer + r.Count);
    }
    return r;
  }

  std::vector<Bytes> Reads() {
    std::lock_guard lock(mutex_);
    return reads_;
  }

 private:
  std::chrono::microseconds late_;
  std::mutex mutex_;
  std::vector<Bytes> reads_;
};

class SimAdapter : public SimFixture {
 protected:
  // A bus with one ATmega48 behind a USB adapter that keeps its 16 ms timer whatever the
  // host asks; the recorder stays readable after the port has closed.
  void StartAdapterBus(std::chrono::microseconds late, const Bytes& flash = {}) {
    port.Close();
    bus = std::make_shared<SimBus>(SimBusOptions{.TimeScale = TestTimeScale,
                                                 .AdapterLatency = 16ms,
                                                 .AdapterPacket = UsbAdapter::FullSpeedPacket,
                                                 .AdapterLowLatency = false});
    LoaderSetup loader = LoaderFor(model);
    loader.Flash = flash;
    bus->AddDevice(loader);
    auto owned = std::make_unique<ReadRecorder>(bus, late);
    recorder = owned.get();
    OpenPort(std::move(owned));
    Identify(model);
  }

  // Reads that hold a page announcement together with bytes of the page after it.
  int FramesMergedWithTheirBlock() {
    int merged = 0;
    for (const Bytes& read : recorder->Reads()) {
      if (read.size() > 4 && read[0] == model.Address && read[1] == REPLY_PAGE_FOLLOWS) ++merged;
    }
    return merged;
  }

  Model model = ATmega48();
  ReadRecorder* recorder = nullptr;
};

TEST_F(SimAdapter, EveryOperationCompletesBehindA16MsLatencyTimer) {
  StartAdapterBus({});
  const Bytes flash = Pattern(4096, 4);
  const Bytes eeprom = Pattern(256, 9);
  struct Step {
    Operation operation;
    const Bytes& source;
  };
  const Step steps[] = {{Operation::WriteFlash, flash}, {Operation::VerifyFlash, flash},
                        {Operation::ReadFlash, flash},  {Operation::WriteEEP, eeprom},
                        {Operation::VerifyEEP, eeprom}, {Operation::ReadEEP, eeprom}};
  for (const Step& step : steps) {
    SCOPED_TRACE(OperationName(step.operation));
    LoadSource(IntelHexLines(step.source, IsFlash(step.operation)), IsFlash(step.operation));
    Click(ops, step.operation);
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), Outcome::Complete);
    EXPECT_TRUE(shell.Of("ShowError").empty());
    EXPECT_EQ(shell.Status(), "Complete successfully");
  }
  EXPECT_EQ(bus->Flash(model.Address), flash);
  EXPECT_EQ(bus->Eeprom(model.Address), eeprom);
  EXPECT_EQ(bus->Counters(model.Address).TooSoonCommands, 0);
  // The host never sends while a device is sending: nothing collided.
  EXPECT_EQ(bus->Counters(model.Address).DamagedReceived, 0);
  for (const WireCharacter& c : bus->WireLog()) ASSERT_FALSE(c.Collided);
  EXPECT_EQ(Bytes(state.ImageBuffer.Data(), state.ImageBuffer.Data() + state.ImageBuffer.Length()),
            eeprom);
  // A 62-byte packet holds the 4-byte announcement and the start of the 66-byte page
  // unless the timer happens to run out between the two: the host met merged reads.
  EXPECT_GT(FramesMergedWithTheirBlock(), 0);
}

TEST_F(SimAdapter, ALateReaderGetsEachFrameWithItsBlockInOneReadAndTheReadStillWorks) {
  const Bytes flash = Pattern(4096, 6);
  StartAdapterBus(5ms, flash);  // 5 ms: more than a whole reply and the timer, scaled
  ops.ReadFlashButtonClick();
  ASSERT_TRUE(RunUntilEnded());
  EXPECT_EQ(shell.Ended(), Outcome::Complete);
  EXPECT_EQ(Bytes(state.ImageBuffer.Data(), state.ImageBuffer.Data() + state.ImageBuffer.Length()),
            flash);
  EXPECT_EQ(bus->Counters(model.Address).PageReads.size(), 64u);
  int whole = 0;
  for (const Bytes& read : recorder->Reads()) {
    if (read.size() == 4 + 64 + 2 && read[1] == REPLY_PAGE_FOLLOWS) ++whole;
  }
  EXPECT_EQ(whole, 64);
}

}  // namespace
