#include "operations/sequence.h"

#include <QJsonObject>
#include <QTemporaryDir>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <thread>

#include "intelhexwriter.h"
#include "jsonlines.h"
#include "operations/operationlog.h"
#include "operationsfixture.h"
#include "testfiles.h"
#include "testpattern.h"

namespace {

// The source's path as the log names it: absolute, in the system's own spelling.
QString LoggedFw() {
  return QString::fromStdString(std::filesystem::absolute("/fw/fw.hex").string());
}

// A sequence on the simulated bus: an ATmega328P at 5, an ATmega48 at 9, nobody at 12,
// with the model files of both and a log of its own.
class SequenceTest : public SimFixture {
 protected:
  void SetUp() override {
    ASSERT_TRUE(models.isValid());
    std::ofstream(models.path().toStdString() + "/1E950F.cfg")
        << "DEVICE=ATmega328P\nFLASHEND=0x3FFF\nEEPROMEND=0x3FF\nPAGESIZE=64\n";
    std::ofstream(models.path().toStdString() + "/1E9205.cfg")
        << "DEVICE=ATmega48\nFLASHEND=0x7FF\nEEPROMEND=0xFF\nPAGESIZE=32\n";
    Model small = ATmega48();
    small.Address = 9;
    StartBus({LoaderFor(ATmega328P()), LoaderFor(small)}, ATmega328P());
    log.SetContext({"tarvelin-test 1.0", "sim:bus", "run-1"});
  }

  // Runs the plan to its end.
  SequenceResult Run(SequencePlan plan) {
    std::optional<SequenceResult> result;
    Sequence::Hooks hooks;
    hooks.Finished = [&](const SequenceResult& done) { result = done; };
    sequence.Start(std::move(plan), std::move(hooks));
    EXPECT_TRUE(ProcessEventsUntil([&] { return result.has_value(); }, 60s));
    return result.value_or(SequenceResult{});
  }

  SequencePlan FlashPlan(std::uint8_t address, const std::vector<std::uint8_t>& image) {
    SequencePlan plan;
    plan.Node = {"Node", address};
    plan.Steps = {Step::WriteFlash, Step::VerifyFlash};
    const std::string text = IntelHexText(image, true);
    plan.FlashSource = SequenceSource{ReadSourceImage(text, SourceFormat::IntelHex), "fw.hex",
                                      "/fw/fw.hex", Sha256Of(text)};
    return plan;
  }

  std::vector<QJsonObject> Lines() const { return JsonLines(logDir.File("log.jsonl")); }

  QTemporaryDir models;
  TempDir logDir;
  OperationLog log{logDir.File("log.jsonl")};
  Sequence sequence{state, transceiver, ops, log, models.path().toStdString()};
};

// Identify, write, verify: the flash holds the file, and each step has its line with
// everything a production line needs to know of it.
TEST_F(SequenceTest, IdentifyWriteVerifyLogsALineForEachStep) {
  const std::vector<std::uint8_t> image = Pattern(700, 3);
  const SequenceResult result = Run(FlashPlan(5, image));
  EXPECT_EQ(result.Result, Outcome::Complete);
  EXPECT_TRUE(result.Identified);
  ASSERT_EQ(result.Steps.size(), 2u);
  EXPECT_EQ(result.Steps[1].Which, Step::VerifyFlash);
  const std::vector<std::uint8_t> flash = bus->Flash(5);
  EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.begin() + 700), image);

  const std::vector<QJsonObject> lines = Lines();
  ASSERT_EQ(lines.size(), 2u);
  const char* operations[] = {"write-flash", "verify-flash"};
  for (std::size_t i = 0; i < lines.size(); ++i) {
    SCOPED_TRACE(i);
    const QJsonObject& line = lines[i];
    EXPECT_EQ(line["version"].toInt(), 2);
    EXPECT_EQ(line["operation"].toString(), operations[i]);
    EXPECT_EQ(line["device"].toString(), "Node");
    EXPECT_EQ(line["address"].toInt(), 5);
    EXPECT_EQ(line["model"].toString(), "ATmega328P");
    EXPECT_EQ(line["signature"].toString(), "1E950F");
    EXPECT_EQ(line["file"].toString(), LoggedFw());
    EXPECT_EQ(line["sha256"].toString().toStdString(), Sha256Of(IntelHexText(image, true)));
    EXPECT_EQ(line["outcome"].toString(), "complete");
    EXPECT_EQ(line["exit_code"].toInt(-1), 0);
    EXPECT_EQ(line["error"].toString(), "");
    EXPECT_EQ(line["run"].toString(), "run-1");
    EXPECT_EQ(line["program"].toString(), "tarvelin-test 1.0");
    EXPECT_EQ(line["port"].toString(), "sim:bus");
    EXPECT_GT(line["time_ms"].toInteger(), 1700000000000);
    EXPECT_GT(line["seconds"].toDouble(), 0.0);
  }
}

// Each operation a sequence starts, for the same node or the next, begins 4 ms after the
// device's last character at the earliest: a loader that has just said done may still
// be finishing its page, and a frame that comes sooner is lost on it.
TEST_F(SequenceTest, EveryFrameFollowsTheDevicesLastCharacterByFourMilliseconds) {
  bus->ClearWireLog();
  ASSERT_EQ(Run(FlashPlan(5, Pattern(200, 4))).Result, Outcome::Complete);
  ASSERT_EQ(Run(FlashPlan(9, Pattern(100, 5))).Result, Outcome::Complete);
  ASSERT_TRUE(bus->WaitQuiet(10s));
  std::optional<std::chrono::steady_clock::time_point> deviceEnd;
  int answered = 0;
  for (const WireCharacter& c : bus->WireLog()) {
    if (!c.FromHost) {
      deviceEnd = c.End;
      continue;
    }
    if (!deviceEnd) continue;
    EXPECT_GE(c.Start - *deviceEnd, 4ms) << "host byte " << int(c.Byte) << " after the device";
    deviceEnd.reset();
    ++answered;
  }
  EXPECT_GT(answered, 10);
}

// A node that does not answer, asked after one that did: its line holds no model and no
// signature of the node before, and names the file its first step would have written.
TEST_F(SequenceTest, ANodeThatDoesNotAnswerKeepsNothingOfTheNodeBefore) {
  ASSERT_EQ(Run(FlashPlan(9, Pattern(64, 1))).Result, Outcome::Complete);
  SequencePlan plan = FlashPlan(12, Pattern(64, 1));
  plan.EepromSource =
      SequenceSource{ReadSourceImage(IntelHexText(Pattern(8, 1), false), SourceFormat::IntelHex),
                     "e.eep", "/fw/e.eep", "x"};
  const SequenceResult result = Run(plan);
  EXPECT_EQ(result.Result, Outcome::DeviceNotFound);
  EXPECT_TRUE(result.Steps.empty());
  EXPECT_EQ(state.CurrentDevice.DeviceName, "");

  const std::vector<QJsonObject> lines = Lines();
  ASSERT_EQ(lines.size(), 3u);
  const QJsonObject& line = lines.back();
  EXPECT_EQ(line["address"].toInt(), 12);
  EXPECT_EQ(line["operation"].toString(), "write-flash");
  EXPECT_EQ(line["model"].toString(), "");
  EXPECT_EQ(line["signature"].toString(), "");
  EXPECT_EQ(line["file"].toString(), LoggedFw());
  EXPECT_EQ(line["outcome"].toString(), "device-not-found");
  EXPECT_EQ(line["exit_code"].toInt(), 6);
  EXPECT_EQ(line["error"].toString(), "Device not found");
}

// The seconds are the device's: a question held open before the write is not in them.
TEST_F(SequenceTest, TheSecondsLeaveOutAQuestionHeldOpen) {
  constexpr auto held = 3s;
  shell.WhileAsked = [&](const std::string&) { std::this_thread::sleep_for(held); };
  const auto start = std::chrono::steady_clock::now();
  SequencePlan plan = FlashPlan(5, Pattern(300, 2));
  plan.Steps = {Step::WriteFlash};
  const SequenceResult result = Run(plan);
  const double wall =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  ASSERT_EQ(result.Result, Outcome::Complete);
  ASSERT_EQ(result.Steps.size(), 1u);
  EXPECT_GT(result.Steps[0].Seconds, 0.0);
  EXPECT_LE(result.Steps[0].Seconds, wall - std::chrono::duration<double>(held).count());
  EXPECT_DOUBLE_EQ(
      Lines().back()["seconds"].toDouble(),
      static_cast<double>(static_cast<long long>(result.Steps[0].Seconds * 1000)) / 1000);
}

// The expected models are checked after the identification; a node of another model
// is left alone with its own line.
TEST_F(SequenceTest, AnotherModelThanExpectedIsRefusedBeforeAnythingIsSent) {
  SequencePlan plan = FlashPlan(9, Pattern(64, 5));
  plan.ExpectedModels = {"ATmega328P"};
  const SequenceResult result = Run(plan);
  EXPECT_EQ(result.Result, Outcome::WrongModel);
  EXPECT_EQ(bus->Flash(9)[0], 0xFF);
  EXPECT_EQ(shell.Of("ShowError"),
            std::vector<std::string>{"ATmega48 (signature 1E9205) is not the expected model: "
                                     "ATmega328P; nothing was written."});
  EXPECT_EQ(Lines().back()["outcome"].toString(), "wrong-model");
  EXPECT_EQ(Lines().back()["exit_code"].toInt(), 15);
}

TEST(OutcomeVocabularyTest, EachOutcomeHasOneWordOneTextAndOneExitCode) {
  const struct {
    Outcome outcome;
    const char* name;
    const char* text;
    int code;
  } cases[] = {
      {Outcome::Complete, "complete", "Complete", 0},
      {Outcome::Declined, "declined", "Declined", 3},
      {Outcome::SourceFileError, "source-file-error", "Source file error", 4},
      {Outcome::DeviceNotFound, "device-not-found", "Device not found", 6},
      {Outcome::TimedOut, "time-overflow", "Time overflow", 7},
      {Outcome::DataDiffer, "data-differ", "Data differ", 11},
      {Outcome::NotIdentified, "not-identified", "Not identified", 13},
      {Outcome::PortError, "port-error", "Port error", 14},
      {Outcome::WrongModel, "wrong-model", "Wrong model", 15},
      {Outcome::Cancelled, "cancelled", "Cancelled", 130},
      {Outcome::Skipped, "skipped", "Skipped", 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(OutcomeName(c.outcome), c.name);
    EXPECT_EQ(OutcomeText(c.outcome), c.text);
    EXPECT_EQ(ToInt(ExitCodeFor(c.outcome)), c.code);
  }
}

}  // namespace
