/*
 * Drives the main window through device identification: picking an entry in the device list gets
 * the node's signature, the model file named after it supplies the sizes, and the window shows the
 * outcome. The tests compare what is on view (lamp, device text, buttons, error boxes) with the
 * program state behind it. Shipped model files are used unless a test calls UseModels(), which the
 * tests do before Start(). FLASHEND is the last word address and PAGESIZE a count of words, while
 * the state holds bytes, so FLASHEND=0x1FFF becomes (8191 + 1) * 2 = 16384.
 */
#include "operations/identification.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QLabel>
#include <QPushButton>

#include "app/appenvironment.h"
#include "app/qtext.h"
#include "image/modelfile.h"
#include "sim/simbus.h"
#include "transceiverpeek.h"
#include "windowfixture.h"

namespace {

class WindowIdentificationTest : public WindowFixture {
 protected:
  // A model directory of our own, with the ATmega16 file as given.
  void UseModels(const std::string& mega16, const std::string& mega328p = "") {
    // A further call replaces the directory, so no model file of an earlier case can be found. An
    // empty text writes no file at all, which is how a test gets a device without a model.
    models = std::make_unique<TempDir>();
    if (!mega16.empty()) models->Write("1E9403.cfg", mega16);
    if (!mega328p.empty()) models->Write("1E950F.cfg", mega328p);
    modelDirectory = models->Path();
  }

  // Held by the fixture so that the directory outlasts UseModels() and is there when the window
  // looks up a model. Null in the tests that use the shipped files.
  std::unique_ptr<TempDir> models;
};

// Places in the device list, as Select() takes them, not node addresses: entry 0 is the node that
// the bus knows as Mega16. Nothing answers at the last one.
constexpr int Mega16Entry = 0;
constexpr int Mega328PEntry = 1;
constexpr int NobodyEntry = 2;

TEST_F(WindowIdentificationTest, AnsweringDeviceIsIdentifiedFromTheShippedModelFile) {
  ASSERT_TRUE(Start());
  form->SetStatusText("earlier outcome");
  Select(Mega16Entry);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "ATmega16");
  EXPECT_EQ(form->LampIndex(), 1);
  // A successful identification clears the outcome of whatever ran before; the failing ones below
  // leave it standing.
  EXPECT_EQ(StatusText(), "");
  EXPECT_TRUE(state.Connected);
  EXPECT_EQ(state.CurrentDevice.Sig.Address(), Mega16);
  EXPECT_EQ(state.CurrentDevice.Sig.ToHex(), "1E9403");
  EXPECT_EQ(state.CurrentDevice.DeviceName, "ATmega16");
  EXPECT_EQ(state.CurrentDevice.FlashSize, 16384);
  EXPECT_EQ(state.CurrentDevice.EepromSize, 512);
  EXPECT_EQ(state.CurrentDevice.PageSize, 128);
  // The read buttons only: no source file yet.
  EXPECT_EQ(OperationButtons(), "010010");
  EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
  EXPECT_EQ(TransceiverPeek::Active(*transceiver), TransceiverPeek::Default(*transceiver));
}

TEST_F(WindowIdentificationTest, SilentAddressShowsDeviceNotFoundAndTheRedLamp) {
  ASSERT_TRUE(Start());
  Select(Mega16Entry);
  // The first Select() connected a device, so the checks below show that the failed search really
  // takes back the lamp, the signature and the read buttons, and does not just leave them at their
  // starting values.
  form->SetStatusText("kept");
  Select(NobodyEntry);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "Device not found");
  EXPECT_EQ(form->LampIndex(), 2);
  EXPECT_FALSE(state.Connected);
  EXPECT_EQ(state.CurrentDevice.Sig.Word(), 0u);
  EXPECT_EQ(StatusText(), "kept");
  EXPECT_EQ(OperationButtons(), "000000");
  EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
}

// The model files are found beside the executable, not in the working directory.
TEST_F(WindowIdentificationTest, ModelFilesAreFoundBesideTheExecutableWhateverTheWorkingDirectory) {
  TempDir elsewhere;
  // Declared after the directory it enters, so it is destroyed before that directory is.
  WorkingDirectory cwd(elsewhere.Path());
  EXPECT_EQ(DefaultModelDirectory(),
            PathFromQt(QCoreApplication::applicationDirPath()) + "/AVR_signatures");
  // The signature's top byte, 05, is the node address and plays no part in the file name: every
  // ATmega16 shares 1E9403.cfg, whatever its address.
  EXPECT_EQ(ModelFilePath(DefaultModelDirectory(), Signature(0x051E9403).Value()),
            PathFromQt(QCoreApplication::applicationDirPath()) + "/AVR_signatures/1E9403.cfg");
  ASSERT_TRUE(Start());
  Select(Mega328PEntry);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "ATmega328P");
  EXPECT_EQ(state.CurrentDevice.FlashSize, 32768);
  EXPECT_EQ(state.CurrentDevice.EepromSize, 1024);
}

// After a good identification, a device without model file: the error box, the buttons
// disabled, but the lamp and the device text of the device before stay on view.
TEST_F(WindowIdentificationTest, MissingModelFileKeepsTheLampAndTheTextOfTheDeviceBefore) {
  UseModels("", "DEVICE=ATmega328P\nFLASHEND=0x3FFF\nEEPROMEND=0x3FF\nPAGESIZE=64\n");
  ASSERT_TRUE(Start());
  Select(Mega328PEntry);
  ASSERT_TRUE(state.Connected);
  form->SetStatusText("kept");
  Select(Mega16Entry);
  EXPECT_EQ(boxes.Texts(),
            std::vector<std::string>{"Cannot open file " + models->File("1E9403.cfg")});
  EXPECT_EQ(boxes.Boxes[0].Caption, "Tarvelin v2.1");
  EXPECT_FALSE(state.Connected);
  EXPECT_EQ(form->LampIndex(), 1);
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "ATmega328P");
  EXPECT_EQ(StatusText(), "kept");
  EXPECT_EQ(OperationButtons(), "000000");
  // The state is now a mixture: the signature is already that of the new device, while the flash
  // size is still the ATmega328P's (0x3FFF + 1 words, 32768 bytes). The sizes mean something only
  // while Connected is true.
  EXPECT_EQ(state.CurrentDevice.Sig.ToHex(), "1E9403");
  EXPECT_EQ(state.CurrentDevice.FlashSize, 32768);
}

TEST_F(WindowIdentificationTest, PageSizeWithATrailingBlankIsAFormatErrorAfterTheKeysBeforeIt) {
  UseModels("DEVICE=ATmega16\nFLASHEND=0x1FFF\nEEPROMEND=0x1FF\nPAGESIZE=64 \n");
  ASSERT_TRUE(Start());
  Select(Mega16Entry);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{
                               "File 1E9403 format error\n'64 ' is not a valid integer value"});
  EXPECT_FALSE(state.Connected);
  // Values are stored key by key as they are read, so the three keys before the bad line have
  // taken effect and only the page size is still 0. The blank after 64 is kept as part of the
  // value, which is why the message quotes it.
  EXPECT_EQ(state.CurrentDevice.DeviceName, "ATmega16");
  EXPECT_EQ(state.CurrentDevice.FlashSize, 16384);
  EXPECT_EQ(state.CurrentDevice.EepromSize, 512);
  EXPECT_EQ(state.CurrentDevice.PageSize, 0);
  // Nothing was identified before in this test, so the lamp and the text "stay" at their starting
  // values, grey and empty.
  EXPECT_EQ(form->LampIndex(), 0);
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "");
  EXPECT_EQ(OperationButtons(), "000000");
}

TEST_F(WindowIdentificationTest, KeysMatchInAnyLetterCaseAndAMissingDeviceLineGivesAnEmptyName) {
  // Three ways to write a number: plain decimal, and hexadecimal with $ or 0x. 8191 equals 0x1FFF
  // and gives 16384 bytes; 0x40 is 64 words, a page of 128 bytes. Unlike a missing FLASHEND, a
  // missing DEVICE is no error.
  UseModels("flashend=8191\nEepromEnd=$1FF\npagesize=0x40\n");
  ASSERT_TRUE(Start());
  Select(Mega16Entry);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_TRUE(state.Connected);
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "");
  EXPECT_EQ(state.CurrentDevice.FlashSize, 16384);
  EXPECT_EQ(state.CurrentDevice.PageSize, 128);
  EXPECT_EQ(form->LampIndex(), 1);
}

// The model's DEVICE text is shown as written, a tag in it included.
TEST_F(WindowIdentificationTest, DeviceTextWithATagIsShownAsWritten) {
  UseModels("DEVICE=<b>ATmega</b>16\nFLASHEND=0x3FFF\nEEPROMEND=0x1FF\nPAGESIZE=128\n");
  ASSERT_TRUE(Start());
  Select(Mega16Entry);
  ASSERT_TRUE(state.Connected);
  QLabel* text = Label("DeviceTypeStaticText");
  EXPECT_EQ(text->text(), "<b>ATmega</b>16");
  EXPECT_TRUE(ShowsAsWritten(*text));
}

// A model file for the ATmega16 entry and the complaint expected about it; Name only labels the
// case in a failure report.
struct BadModel {
  const char* Name;
  const char* File;
  const char* Reason;  // the line after "File 1E9403 format error"
};

// Sizes no device can have never reach an operation: the model file is refused as a
// format error and the device stays unconnected.
TEST_F(WindowIdentificationTest, ModelFileWithImpossibleSizesIsAFormatError) {
  // Flash bytes are (FLASHEND + 1) * 2: 0x800000 gives 16777218, two over the limit, and
  // 0x7FFFFFFF gives 4294967296, which needs more than 32 bits. $80000000 is read as the negative
  // number -2147483648 and ends up at -4294967294. EEPROM bytes are EEPROMEND + 1, page bytes
  // PAGESIZE * 2. The last two cases have sizes that pass one by one and fail together: 16384 / 96
  // leaves a remainder, and 16777216 / 2 makes 8388608 pages.
  const BadModel cases[] = {
      {"missing key", "DEVICE=X\nEEPROMEND=0x1FF\nPAGESIZE=64", "'' is not a valid integer value"},
      {"no flash", "DEVICE=X\nFLASHEND=-1\nEEPROMEND=0x1FF\nPAGESIZE=64",
       "FLASHEND gives a flash size of 0 bytes; a device has 2 to 16777216"},
      {"flash beyond 16 MB", "DEVICE=X\nFLASHEND=0x800000\nEEPROMEND=0x1FF\nPAGESIZE=64",
       "FLASHEND gives a flash size of 16777218 bytes; a device has 2 to 16777216"},
      {"flash end at the integer limit",
       "DEVICE=X\nFLASHEND=0x7FFFFFFF\nEEPROMEND=0x1FF\nPAGESIZE=64",
       "FLASHEND gives a flash size of 4294967296 bytes; a device has 2 to 16777216"},
      {"negative flash end", "DEVICE=X\nFLASHEND=$80000000\nEEPROMEND=0x1FF\nPAGESIZE=64",
       "FLASHEND gives a flash size of -4294967294 bytes; a device has 2 to 16777216"},
      {"no EEPROM", "DEVICE=X\nFLASHEND=0x1FFF\nEEPROMEND=-1\nPAGESIZE=64",
       "EEPROMEND gives an EEPROM size of 0 bytes; a device has 1 to 65536"},
      {"EEPROM beyond 64 KB", "DEVICE=X\nFLASHEND=0x1FFF\nEEPROMEND=0x10000\nPAGESIZE=64",
       "EEPROMEND gives an EEPROM size of 65537 bytes; a device has 1 to 65536"},
      {"no page", "DEVICE=X\nFLASHEND=0x1FFF\nEEPROMEND=0x1FF\nPAGESIZE=0",
       "PAGESIZE gives a page size of 0 bytes; a device has 2 to 4096"},
      {"page beyond one block", "DEVICE=X\nFLASHEND=0x7FFF\nEEPROMEND=0x1FF\nPAGESIZE=4096",
       "PAGESIZE gives a page size of 8192 bytes; a device has 2 to 4096"},
      {"flash not a whole number of pages",
       "DEVICE=X\nFLASHEND=0x1FFF\nEEPROMEND=0x1FF\nPAGESIZE=48",
       "The flash size 16384 is not a whole number of pages of 96 bytes"},
      {"more pages than a page index reaches",
       "DEVICE=X\nFLASHEND=0x7FFFFF\nEEPROMEND=0x1FF\nPAGESIZE=1",
       "The flash has 8388608 pages; a page index reaches 65536"},
  };
  for (const BadModel& c : cases) {
    SCOPED_TRACE(c.Name);
    UseModels(c.File);
    // Every case starts afresh. The box list has to be emptied because the check below compares
    // all of it, and the window goes before the transceiver and the port, the reverse of their
    // layering. A new ProgramState keeps values read by one case out of the next.
    boxes.Boxes.clear();
    form.reset();
    transceiver.reset();
    port.Close();
    state = ProgramState();
    ASSERT_TRUE(Start());
    Select(Mega16Entry);
    EXPECT_EQ(boxes.Texts(),
              std::vector<std::string>{std::string("File 1E9403 format error\n") + c.Reason});
    EXPECT_FALSE(state.Connected);
    EXPECT_EQ(OperationButtons(), "000000");
    EXPECT_EQ(form->LampIndex(), 0);
  }
}

// The largest real geometry passes: 16 MB of flash in 256-byte pages, 64 KB of EEPROM.
TEST_F(WindowIdentificationTest, LargestPlausibleGeometryIsAccepted) {
  // Flash, EEPROM and page count each sit exactly on their limit: 0x7FFFFF gives 16777216 bytes,
  // 0xFFFF gives 65536, and 16777216 / 256 is 65536 pages, as many as a page index reaches.
  UseModels("DEVICE=Big\nFLASHEND=0x7FFFFF\nEEPROMEND=0xFFFF\nPAGESIZE=128\n");
  ASSERT_TRUE(Start());
  Select(Mega16Entry);
  EXPECT_TRUE(boxes.Boxes.empty());
  EXPECT_TRUE(state.Connected);
  EXPECT_EQ(state.CurrentDevice.FlashSize, 16 * 1024 * 1024);
  EXPECT_EQ(state.CurrentDevice.EepromSize, 65536);
  EXPECT_EQ(state.CurrentDevice.PageSize, 256);
}

// A lost device leaves every command disabled; picking the same entry again is the way
// back.
TEST_F(WindowIdentificationTest, PickingTheSameDeviceAgainAfterItWasLostIdentifiesItAgain) {
  ASSERT_TRUE(Start());
  Select(Mega16Entry);
  ASSERT_TRUE(state.Connected);
  // The node falls silent only after it was identified, so it is the read that discovers the loss.
  // Open File is disabled too, unlike after a search that found nobody.
  LoaderFaults silent;
  silent.NoAnswer = true;
  Bus()->SetFaults(Mega16, silent);
  Click("ReadEEPButton");
  EXPECT_EQ(form->LampIndex(), 2);
  EXPECT_FALSE(state.Connected);
  EXPECT_EQ(OperationButtons(), "000000");
  EXPECT_FALSE(Button("OpenFileButton")->isEnabled());

  // Default faults make the node answer again. The list still stands on this entry, so
  // identification must run on a pick that does not change the selection.
  Bus()->SetFaults(Mega16, LoaderFaults());
  Select(Mega16Entry);
  EXPECT_TRUE(state.Connected);
  EXPECT_EQ(form->LampIndex(), 1);
  EXPECT_EQ(OperationButtons(), "010010");
  EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
}

}  // namespace
