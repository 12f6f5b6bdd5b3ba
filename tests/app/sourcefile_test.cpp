/*
 * Drives the main window through opening source files and checks what follows: the path label, the
 * loaded flags and parsed source in the shared state, and which operation buttons are enabled. The
 * window tests call Start first; Select(0) picks the device, without which the buttons stay
 * disabled whatever is loaded. The last tests call the path helpers directly, without a window.
 */
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QLabel>
#include <QPushButton>

#include "app/fileextension.h"
#include "app/fitpathtowidth.h"
#include "app/fonts.h"
#include "image/sourceformat.h"
#include "windowfixture.h"

namespace {

using WindowSourceFileTest = WindowFixture;

// OperationButtons gives one digit per button, 1 for enabled: three for the flash, then three for
// the EEPROM, with the read in the middle of each three. A flash file thus gives 111010, as
// reading needs a device but no file.
TEST_F(WindowSourceFileTest, OpeningAHexFileEnablesTheFlashWriteAndVerify) {
  ASSERT_TRUE(Start());
  Select(0);
  // A text is put in the status first, so that the empty status checked below proves that opening
  // a file clears it.
  form->SetStatusText("earlier outcome");
  const std::string path = dir.Write("firmware.hex", ":020000020000FC\r\n:00000001FF\r\n");
  OpenSource(path);
  EXPECT_TRUE(boxes.Boxes.empty());
  ASSERT_EQ(dialogs.OpenFilters.size(), 1u);
  EXPECT_EQ(dialogs.OpenFilters[0].toStdString(), SourceFileFilter());
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), path);
  EXPECT_TRUE(state.FlashFileLoaded);
  EXPECT_FALSE(state.EepromFileLoaded);
  EXPECT_EQ(state.Source.Format, SourceFormat::IntelHex);
  EXPECT_TRUE(state.Source.FlashMarked);
  EXPECT_EQ(StatusText(), "");
  EXPECT_EQ(OperationButtons(), "111010");
  EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
}

TEST_F(WindowSourceFileTest, OpeningAnEepFileEnablesTheEepromWriteAndVerify) {
  ASSERT_TRUE(Start());
  Select(0);
  // The file holds only the end record and no data at all. The buttons are enabled all the same,
  // since for this file the extension decides the kind.
  OpenSource(dir.Write("data.eep", ":00000001FF"));
  EXPECT_FALSE(state.FlashFileLoaded);
  EXPECT_TRUE(state.EepromFileLoaded);
  EXPECT_EQ(OperationButtons(), "010111");
}

// notes.txt and a file without an extension are loaded but neither kind.
TEST_F(WindowSourceFileTest, FilesOfNeitherKindAreLoadedButEnableNoWriteOrVerify) {
  ASSERT_TRUE(Start());
  Select(0);
  // The three names probe the extension rule: an unrelated extension, a dot that belongs to the
  // directory and not to the file, and an extension that is only the beginning of .hex.
  for (const char* name : {"notes.txt", "fw.old/image", "PROG.HE"}) {
    SCOPED_TRACE(name);
    const std::string path = dir.Write(name, "first line\nsecond line");
    OpenSource(path);
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), path);
    EXPECT_FALSE(state.FlashFileLoaded);
    EXPECT_FALSE(state.EepromFileLoaded);
    EXPECT_EQ(state.Source.Flash.Problem, "Line 1: not an Intel HEX record");
    EXPECT_EQ(OperationButtons(), "010010");
  }
}

// Old DOS tools and some file systems write names in capitals: the kind is the extension
// in any letter case.
TEST_F(WindowSourceFileTest, ExtensionsCountInAnyLetterCase) {
  ASSERT_TRUE(Start());
  Select(0);
  const struct {
    const char* name;
    bool flash;
    const char* buttons;
  } cases[] = {{"PROG.HEX", true, "111010"},
               {"PROG.EEP", false, "010111"},
               {"data.Eep", false, "010111"},
               {"fw.Hex", true, "111010"}};
  // The same window opens all the files in turn, and the kind changes from flash to EEPROM and
  // back, so a flag left over from the previous file would fail the next case.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSource(dir.Write(c.name, ":00000001FF"));
    EXPECT_EQ(state.FlashFileLoaded, c.flash);
    EXPECT_EQ(state.EepromFileLoaded, !c.flash);
    EXPECT_EQ(OperationButtons(), c.buttons);
  }
}

std::string Fixture(const std::string& name) {
  return ReadFile(std::string(TARVELIN_TEST_DATA) + "/formats/" + name);
}

// Every format the command line reads opens in the window too, by its extension or, for
// a name that says nothing, by its content.
TEST_F(WindowSourceFileTest, EveryFormatOpensAndEnablesTheMemoriesItHolds) {
  ASSERT_TRUE(Start());
  Select(0);
  // The raw binary is the reference: whatever the format, the flash image must come out as exactly
  // these bytes.
  const std::string flash = Fixture("formats.bin");
  // The fixture supplies the content and name is what it is saved as, so one content can be tried
  // under a telling name, a capital one and one that says nothing.
  struct Case {
    const char* name;
    const char* fixture;
    SourceFormat format;
    const char* buttons;
  };
  const Case cases[] = {
      {"formats.bin", "formats.bin", SourceFormat::Binary, "111010"},
      {"formats.srec", "formats.srec", SourceFormat::SRecord, "111010"},
      {"FORMATS.S19", "formats.srec", SourceFormat::SRecord, "111010"},
      {"formats.elf", "formats.elf", SourceFormat::Elf, "111111"},  // .text and .eeprom
      {"firmware", "formats.elf", SourceFormat::Elf, "111111"},
      {"firmware.txt", "formats.srec", SourceFormat::SRecord, "111010"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    OpenSource(dir.Write(c.name, Fixture(c.fixture)));
    EXPECT_TRUE(boxes.Boxes.empty());
    EXPECT_EQ(state.Source.Format, c.format);
    // The image is dereferenced next, so a null one must end the test here; the problem text then
    // tells why parsing failed.
    ASSERT_NE(state.Source.Flash.Image, nullptr) << state.Source.Flash.Problem;
    // Building the string from a pair of pointers keeps zero bytes and takes in the whole length,
    // so an image that is too long or too short fails as well.
    EXPECT_EQ(std::string(state.Source.Flash.Image->Data(),
                          state.Source.Flash.Image->Data() + state.Source.Flash.Image->Length()),
              flash);
    EXPECT_EQ(OperationButtons(), c.buttons);
  }
}

TEST_F(WindowSourceFileTest, CancellingTheOpenDialogChangesNothing) {
  ASSERT_TRUE(Start());
  Select(0);
  const std::string path = dir.Write("firmware.hex", ":00000001FF");
  OpenSource(path);
  // An empty answer stands for a cancelled dialog. The checks below match the file opened before
  // it, down to the problem noted when that file was parsed.
  dialogs.OpenAnswers.push_back(std::nullopt);
  Click("OpenFileButton");
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), path);
  EXPECT_TRUE(state.FlashFileLoaded);
  EXPECT_EQ(state.Source.Flash.Problem, "The file holds no data");
  EXPECT_EQ(OperationButtons(), "111010");
}

TEST_F(WindowSourceFileTest, MissingFileShowsCannotOpenAndLeavesNothingLoaded) {
  ASSERT_TRUE(Start());
  Select(0);
  // A good file is loaded first, so the empty label, cleared flags and null image below show that
  // a failed open drops the earlier source instead of keeping it.
  OpenSource(dir.Write("firmware.hex", ":00000001FF"));
  const std::string missing = dir.File("typed-name.hex");
  OpenSource(missing);
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Cannot open file " + missing});
  EXPECT_EQ(boxes.Boxes[0].Caption, "Tarvelin v2.1");
  EXPECT_EQ(Label("FileNameLabel")->text(), "");
  EXPECT_FALSE(state.FlashFileLoaded);
  EXPECT_FALSE(state.EepromFileLoaded);
  EXPECT_EQ(state.Source.Flash.Image, nullptr);
  EXPECT_EQ(OperationButtons(), "010010");
  EXPECT_TRUE(Button("OpenFileButton")->isEnabled());
}

// A file opened before any device is chosen becomes usable once identification succeeds.
TEST_F(WindowSourceFileTest, FileOpenedBeforeIdentificationIsUsableAtOnceAfterIt) {
  ASSERT_TRUE(Start());
  OpenSource(dir.Write("firmware.hex", ":00000001FF"));
  // Even the two reads are off here, because no device has been identified yet.
  EXPECT_EQ(OperationButtons(), "000000");
  Select(0);
  EXPECT_EQ(OperationButtons(), "111010");
}

// A path is a name, not markup: a tag in it stays on view as written.
TEST_F(WindowSourceFileTest, PathWithATagIsShownAsWritten) {
  ASSERT_TRUE(Start());
  // The slash of the closing tag is a path separator on disk, so this makes a directory and a file
  // in it whose name still ends in .hex.
  const std::string path = dir.Write("<b>fw</b>.hex", ":00000001FF\r\n");
  OpenSource(path);
  QLabel* label = Label("FileNameLabel");
  EXPECT_EQ(label->text().toStdString(), path);
  EXPECT_TRUE(ShowsAsWritten(*label));
  EXPECT_TRUE(state.FlashFileLoaded);
}

TEST_F(WindowSourceFileTest, LongPathIsShortenedFromTheLeftToFitTheLabel) {
  ASSERT_TRUE(Start());
  const std::string path =
      dir.Write("projects/customer-with-a-long-name/firmware-releases/board-revision-c/main.hex",
                ":00000001FF");
  OpenSource(path);
  QLabel* label = Label("FileNameLabel");
  const QString shown = label->text();
  EXPECT_TRUE(shown.startsWith(".../")) << shown.toStdString();
  EXPECT_TRUE(shown.endsWith("/board-revision-c/main.hex")) << shown.toStdString();
  // The limit is in pixels and measured with the label's own font, so the check does not depend on
  // which font is installed.
  EXPECT_LE(QFontMetrics(label->font()).horizontalAdvance(shown), 309);
  EXPECT_TRUE(state.FlashFileLoaded);
}

// The dot is part of the result and letter case is kept. A name that starts with its only dot is
// all extension, and a final dot gives just the dot.
TEST(FileExtensionTest, FromTheLastDotUnlessASeparatorFollows) {
  const std::pair<const char*, const char*> cases[] = {
      {"/home/ann/firmware.hex", ".hex"},
      {"/home/ann/data.EEP", ".EEP"},
      {"/home/ann/fw.old/image", ""},
      {"/home/ann/image", ""},
      {"archive.tar.gz", ".gz"},
      {"/home/ann/.eep", ".eep"},
      {"name.", "."},
  };
  for (const auto& [path, extension] : cases) EXPECT_EQ(FileExtension(path), extension) << path;
}

// The candidates, from the longest: .../ann/fw/build/main.hex, .../fw/build/main.hex,
// .../build/main.hex, .../main.hex, main.hex. The first that fits is shown.
TEST(FitPathToWidthTest, DropsLeadingDirectoriesOneAtATime) {
  const QFont font = ArialFont(13, true);
  const QFontMetrics metrics(font);
  const QString path = "/home/ann/fw/build/main.hex";
  // Widths are measured with the same font that is passed to FitPathToWidth, so the limits match
  // the text on any machine.
  const auto width = [&](const QString& text) { return metrics.horizontalAdvance(text); };
  EXPECT_EQ(FitPathToWidth(path, font, width(path)), path);
  EXPECT_EQ(FitPathToWidth(path, font, 1000), path);
  const QString candidates[] = {".../ann/fw/build/main.hex", ".../fw/build/main.hex",
                                ".../build/main.hex", ".../main.hex", "main.hex"};
  for (const QString& candidate : candidates) {
    SCOPED_TRACE(candidate.toStdString());
    // The limit is exactly the candidate's width, so a text that just fits counts as fitting,
    // while the longer candidates before it are too wide.
    EXPECT_EQ(FitPathToWidth(path, font, width(candidate)), candidate);
  }
  // The file name is never shortened, even when it does not fit.
  EXPECT_EQ(FitPathToWidth(path, font, 5), "main.hex");
  // With the dots and slash in front this name does not fit into 309 pixels, so the bare name is
  // the last resort.
  const QString longName = "/d/a-file-name-much-too-long-for-any-label-of-this-window.hex";
  EXPECT_EQ(FitPathToWidth(longName, font, 309),
            "a-file-name-much-too-long-for-any-label-of-this-window.hex");
  // A relative path has no root to stand for.
  EXPECT_EQ(FitPathToWidth("fw/build/main.hex", font, width(".../build/main.hex")),
            ".../build/main.hex");
}

}  // namespace
