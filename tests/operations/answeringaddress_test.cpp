// A signature reply counts only from the address that was asked: a node whose reply
// carries another address is not found, and nothing is sent to either node.
#include "operations/answeringaddress.h"

#include <QTemporaryDir>
#include <fstream>

#include "link/frames.h"
#include "operationkind.h"
#include "operations/identification.h"
#include "operationsfixture.h"

namespace {

TEST(ForeignAnswerText, NamesTheAddressThatAnsweredInstead) {
  EXPECT_EQ(ForeignAnswerText(17, Signature(0x051E950F)), "Address 17 answered as 5");
  EXPECT_EQ(ForeignAnswerText(17, Signature(0x111E950F)), std::nullopt);
  EXPECT_EQ(ForeignAnswerText(17, Signature()), std::nullopt);  // nobody answered
}

// Two ATmega328P on one bus, at 5 and 17; the node at 17 answers its signature query
// with the address byte 5.
class ForeignAnswer : public SimFixture {
 protected:
  void SetUp() override {
    Model node5 = ATmega328P();
    node17.Address = 17;
    LoaderSetup answersAs5 = LoaderFor(node17);
    answersAs5.Faults.SignatureAddress = 5;
    StartBus({LoaderFor(node5), answersAs5}, node17);
    ASSERT_TRUE(models.isValid());
    std::ofstream(models.path().toStdString() + "/1E950F.cfg")
        << "DEVICE=ATmega328P\nFLASHEND=0x3FFF\nEEPROMEND=0x3FF\nPAGESIZE=64\n";
  }

  // Every byte the host sent: only signature queries to address 17.
  void ExpectOnlySignatureQueriesTo17() {
    const auto sent = bus->HostCharacters();
    ASSERT_FALSE(sent.empty());
    ASSERT_EQ(sent.size() % 4, 0u);
    for (std::size_t i = 0; i < sent.size(); i += 4) {
      EXPECT_EQ(sent[i].Byte, 17);
      EXPECT_TRUE(sent[i].NinthBit);
      EXPECT_EQ(sent[i + 1].Byte, CMD_SIGNATURE);
    }
  }
  void ExpectBothErased() {
    const std::vector<std::uint8_t> erased(32768, 0xFF);
    EXPECT_EQ(bus->Flash(5), erased);
    EXPECT_EQ(bus->Flash(17), erased);
    EXPECT_EQ(bus->Eeprom(5), std::vector<std::uint8_t>(1024, 0xFF));
    EXPECT_EQ(bus->Eeprom(17), std::vector<std::uint8_t>(1024, 0xFF));
  }

  Model node17 = ATmega328P();
  QTemporaryDir models;
};

TEST_F(ForeignAnswer, TheIdentificationFindsNoDeviceAndSaysWhoAnswered) {
  shell.ClearEvents();
  EXPECT_FALSE(IdentifyDevice(state, transceiver, shell, 17, models.path().toStdString()));
  EXPECT_FALSE(state.Connected);
  EXPECT_EQ(state.CurrentDevice.Sig.Word(), 0u);
  EXPECT_EQ(shell.Of("ShowDeviceText"), std::vector<std::string>{"Device not found"});
  EXPECT_EQ(shell.Status(), "Address 17 answered as 5");
  EXPECT_EQ(shell.Lamp(), Shell::RedLamp);
  EXPECT_FALSE(shell.Controls().ReadFlash);
  ExpectOnlySignatureQueriesTo17();
}

// The node was identified while it answered rightly; by the time of the operation its
// reply carries address 5. Every operation loses the device before it sends a command.
TEST_F(ForeignAnswer, EveryOperationStopsAtTheSignatureCheckWithNothingWritten) {
  for (const Operation operation : AllOperations) {
    SCOPED_TRACE(OperationName(operation));
    Identify(node17);
    bus->ClearWireLog();
    LoadSource(
        IsFlash(operation) ? IntelHexLines(Pattern(300), true) : IntelHexLines(Pattern(16), false),
        IsFlash(operation));
    shell.ClearEvents();
    Click(ops, operation);
    ASSERT_TRUE(RunUntilEnded());
    EXPECT_EQ(shell.Ended(), Outcome::DeviceNotFound);
    EXPECT_EQ(shell.Status(), "Address 17 answered as 5");
    EXPECT_EQ(shell.Lamp(), Shell::RedLamp);
    EXPECT_FALSE(state.Connected);
    EXPECT_TRUE(ControlsLeftDisabled());
    ExpectOnlySignatureQueriesTo17();
  }
  ExpectBothErased();
}

}  // namespace
