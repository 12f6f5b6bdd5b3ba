#include <gtest/gtest.h>

#include <QCheckBox>
#include <QComboBox>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QProgressBar>
#include <QPushButton>
#include <QTableWidget>
#include <QTimer>

#include "app/qtext.h"
#include "app/tbatchform.h"
#include "sim/simbus.h"
#include "windowfixture.h"

namespace {

// Two ATmega16, an ATmega328P and a silent node, run through in one go.
class SeveralNodesTest : public WindowFixture {
 protected:
  static constexpr std::uint8_t Twin16 = 6;  // a second ATmega16

  void SetUp() override {
    devices.push_back(Setup(Twin16, 0x1E9403, 16384, 512, 128));
    ASSERT_TRUE(Start("Mega16=5\nTwin16=6\nMega328P=17\nNobody=9\n"));
  }

  // Opens the dialog, lets the test fill it in and press its buttons while it is open,
  // then closes it.
  void WithDialog(const std::function<void(TBatchForm&)>& use) {
    bool used = false;
    QTimer::singleShot(0, [&] {
      auto* dialog = form->findChild<TBatchForm*>("BatchForm");
      ASSERT_NE(dialog, nullptr);
      use(*dialog);
      used = true;
      dialog->findChild<QPushButton*>("CloseButton")->click();
    });
    Click("SeveralNodesButton");
    EXPECT_TRUE(used);
  }

  static QString Cell(TBatchForm& dialog, int row, int column) {
    const QTableWidgetItem* item =
        dialog.findChild<QTableWidget*>("ResultTable")->item(row, column);
    return item != nullptr ? item->text() : QString();
  }

  std::vector<QJsonObject> LogEntries() const {
    std::vector<QJsonObject> entries;
    const std::string text = ReadFile(logPath);
    std::size_t start = 0;
    for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
      entries.push_back(
          QJsonDocument::fromJson(QByteArray::fromStdString(text.substr(start, end - start)))
              .object());
    return entries;
  }
};

// The first node identified names the model of the run: a node of another model is
// refused untouched, with its reason in its row and its line.
TEST_F(SeveralNodesTest, WritesAndVerifiesEachNodeWithARowEachAndASummary) {
  const std::vector<std::uint8_t> firmware = Pattern(700, 9);
  const std::string hex = dir.Write("firmware.hex", IntelHexText(firmware, true));
  OpenSource(hex);
  const std::string refusal =
      "ATmega328P (signature 1E950F) is not the expected model: ATmega16; nothing was written.";
  WithDialog([&](TBatchForm& dialog) {
    EXPECT_EQ(dialog.findChild<QLineEdit*>("FlashFileEdit")->text().toStdString(), hex);
    EXPECT_EQ(dialog.findChild<QListWidget*>("NodeList")->count(), 4);
    dialog.findChild<QPushButton*>("StartButton")->click();

    auto* table = dialog.findChild<QTableWidget*>("ResultTable");
    ASSERT_EQ(table->rowCount(), 4);
    EXPECT_EQ(Cell(dialog, 0, 0), "Mega16");
    EXPECT_EQ(Cell(dialog, 0, 1), "5");
    EXPECT_EQ(Cell(dialog, 0, 2), "ATmega16");
    EXPECT_EQ(Cell(dialog, 0, 3), "Complete");
    EXPECT_EQ(Cell(dialog, 1, 2), "ATmega16");
    EXPECT_EQ(Cell(dialog, 1, 3), "Complete");
    EXPECT_EQ(Cell(dialog, 2, 2), "ATmega328P");
    EXPECT_EQ(Cell(dialog, 2, 3), "Wrong model");
    EXPECT_EQ(Cell(dialog, 2, 5).toStdString(), refusal);
    EXPECT_EQ(Cell(dialog, 3, 0), "Nobody");
    EXPECT_EQ(Cell(dialog, 3, 3), "Device not found");
    EXPECT_EQ(dialog.findChild<QLabel*>("SummaryLabel")->text(), "2 of 4 nodes complete; 2 failed");
  });
  for (const std::uint8_t address : {Mega16, Twin16}) {
    const std::vector<std::uint8_t> flash = Bus()->Flash(address);
    EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.begin() + 700), firmware);
  }
  EXPECT_EQ(Bus()->Flash(Mega328P), std::vector<std::uint8_t>(32768, 0xFF));
  // One question for the run, naming its file and its nodes; no box stopped it.
  EXPECT_EQ(boxes.Texts(), std::vector<std::string>{"Write firmware.hex to 4 nodes: Mega16 (5), "
                                                    "Twin16 (6), Mega328P (17), Nobody (9)?"});
  // The log names every node: a write and a verify each, the refused one and the absent one.
  const std::vector<QJsonObject> entries = LogEntries();
  ASSERT_EQ(entries.size(), 6u);
  EXPECT_EQ(entries[0]["operation"].toString(), "write-flash");
  EXPECT_EQ(entries[1]["operation"].toString(), "verify-flash");
  EXPECT_EQ(entries[3]["device"].toString(), "Twin16");
  EXPECT_EQ(entries[4]["device"].toString(), "Mega328P");
  EXPECT_EQ(entries[4]["outcome"].toString(), "wrong-model");
  EXPECT_EQ(entries[4]["error"].toString().toStdString(), refusal);
  EXPECT_EQ(entries[5]["device"].toString(), "Nobody");
  EXPECT_EQ(entries[5]["outcome"].toString(), "device-not-found");
  EXPECT_EQ(entries[5]["file"].toString().toStdString(), hex);
  // The window keeps its source file.
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), hex);
  EXPECT_TRUE(state.FlashFileLoaded);
}

// Stop ends the run after the node in progress.
TEST_F(SeveralNodesTest, StopEndsAfterTheCurrentNode) {
  const std::string eep = dir.Write("settings.eep", IntelHexText(Pattern(32, 2), false));
  WithDialog([&](TBatchForm& dialog) {
    dialog.findChild<QLineEdit*>("EepromFileEdit")->setText(QString::fromStdString(eep));
    dialog.findChild<QCheckBox*>("VerifyCheckBox")->setChecked(false);
    // Pressed as soon as the first node's write waits for its device.
    boxes.Answers.push_back(true);
    QTimer::singleShot(0, [&] { dialog.findChild<QPushButton*>("StopButton")->click(); });
    dialog.findChild<QPushButton*>("StartButton")->click();
    EXPECT_EQ(dialog.findChild<QTableWidget*>("ResultTable")->rowCount(), 1);
    EXPECT_EQ(Cell(dialog, 0, 3), "Complete");
    EXPECT_EQ(dialog.findChild<QLabel*>("SummaryLabel")->text(),
              "1 of 4 nodes complete; stopped before the rest");
  });
  const std::vector<std::uint8_t> eeprom = Bus()->Eeprom(Mega16);
  EXPECT_EQ(std::vector<std::uint8_t>(eeprom.begin(), eeprom.begin() + 32), Pattern(32, 2));
  EXPECT_EQ(Bus()->Eeprom(Twin16)[0], 0xFF);
  // The nodes it stopped before have their line: the run meant to write them.
  const std::vector<QJsonObject> entries = LogEntries();
  ASSERT_EQ(entries.size(), 4u);
  EXPECT_EQ(entries[0]["outcome"].toString(), "complete");
  for (std::size_t i = 1; i < entries.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(entries[i]["operation"].toString(), "write-eeprom");
    EXPECT_EQ(entries[i]["outcome"].toString(), "skipped");
    EXPECT_EQ(entries[i]["file"].toString().toStdString(), eep);
  }
  EXPECT_EQ(entries[1]["device"].toString(), "Twin16");
  EXPECT_EQ(entries[2]["device"].toString(), "Mega328P");
  EXPECT_EQ(entries[3]["device"].toString(), "Nobody");
}

// The run writes its own files: an EEPROM file open in the window is no reason for the
// flash file's question, and a run of both memories asks one question for all of it,
// whose Enter (Yes) declines no node. While a node works, the dialog shows how far it is.
TEST_F(SeveralNodesTest, TheRunsOwnFilesOneQuestionAndEachNodesProgress) {
  const std::vector<std::uint8_t> firmware = Pattern(700, 9);
  const std::vector<std::uint8_t> settings = Pattern(24, 3);
  const std::string hex = dir.Write("firmware.hex", IntelHexText(firmware, true));
  const std::string eep = dir.Write("settings.eep", IntelHexText(settings, false));
  OpenSource(eep);
  QStringList seen;
  WithDialog([&](TBatchForm& dialog) {
    for (const int unchecked : {2, 3})
      dialog.findChild<QListWidget*>("NodeList")->item(unchecked)->setCheckState(Qt::Unchecked);
    dialog.findChild<QLineEdit*>("FlashFileEdit")->setText(QString::fromStdString(hex));
    ASSERT_EQ(dialog.findChild<QLineEdit*>("EepromFileEdit")->text().toStdString(), eep);
    auto* label = dialog.findChild<QLabel*>("NodeProgressLabel");
    ASSERT_NE(label, nullptr);
    QObject::connect(dialog.findChild<QProgressBar*>("NodeProgressBar"),
                     &QProgressBar::valueChanged, [&] {
                       if (!seen.contains(label->text())) seen << label->text();
                     });
    dialog.findChild<QPushButton*>("StartButton")->click();
    EXPECT_EQ(Cell(dialog, 0, 3), "Complete");
    EXPECT_EQ(Cell(dialog, 1, 3), "Complete");
    EXPECT_EQ(label->text(), "");
  });
  ASSERT_EQ(boxes.Boxes.size(), 1u);
  EXPECT_FALSE(boxes.Boxes[0].DefaultNo);
  EXPECT_EQ(boxes.Boxes[0].Text,
            "Write firmware.hex and settings.eep to 2 nodes: Mega16 (5), Twin16 (6)?");
  for (const std::uint8_t address : {Mega16, Twin16}) {
    const std::vector<std::uint8_t> flash = Bus()->Flash(address);
    EXPECT_EQ(std::vector<std::uint8_t>(flash.begin(), flash.begin() + 700), firmware);
    const std::vector<std::uint8_t> eeprom = Bus()->Eeprom(address);
    EXPECT_EQ(std::vector<std::uint8_t>(eeprom.begin(), eeprom.begin() + 24), settings);
  }
  const auto saw = [&](const char* start) {
    return std::any_of(seen.begin(), seen.end(), [&](const QString& text) {
      return text.startsWith(QString::fromLatin1(start));
    });
  };
  EXPECT_TRUE(saw("Flash write of firmware.hex to Mega16 (5), ATmega16: page "))
      << FromQt(seen.join(" | "));
  EXPECT_TRUE(saw("Flash verify of firmware.hex against Twin16 (6), ATmega16: page "));
  EXPECT_TRUE(saw("EEPROM write of settings.eep to Twin16 (6), ATmega16: "));
  // The window's own source is back.
  EXPECT_EQ(Label("FileNameLabel")->text().toStdString(), eep);
  EXPECT_TRUE(state.EepromFileLoaded);
}

// A file whose own evidence points at the other memory: the run's one question carries the
// warning, with No as its default; No writes nothing, Yes asks nothing more.
TEST_F(SeveralNodesTest, AWarningGoesIntoTheRunsQuestion) {
  const std::string wrong = dir.Write("settings.eep", IntelHexText(Pattern(64, 3), true));
  for (const bool yes : {false, true}) {
    SCOPED_TRACE(yes ? "Yes" : "No");
    boxes.Boxes.clear();
    boxes.Answers = {yes};
    const int received = Bus()->Counters(Mega16).FramesReceived;
    WithDialog([&](TBatchForm& dialog) {
      dialog.findChild<QLineEdit*>("FlashFileEdit")->setText(QString::fromStdString(wrong));
      dialog.findChild<QCheckBox*>("VerifyCheckBox")->setChecked(false);
      dialog.findChild<QPushButton*>("StartButton")->click();
      EXPECT_EQ(dialog.findChild<QTableWidget*>("ResultTable")->rowCount(), yes ? 4 : 0);
    });
    ASSERT_EQ(boxes.Boxes.size(), 1u);
    EXPECT_TRUE(boxes.Boxes[0].DefaultNo);
    EXPECT_EQ(boxes.Boxes[0].Text,
              "Write settings.eep to 4 nodes: Mega16 (5), Twin16 (6), Mega328P (17), Nobody (9)?\n"
              "Possibly the source file contains data\n which aren't" +
                  QString(13, ' ') + "the Flash data.\n Do you want to continue?");
    if (!yes) {
      EXPECT_EQ(Bus()->Counters(Mega16).FramesReceived, received);
    }
  }
  EXPECT_EQ(Bus()->Flash(Twin16)[0], Pattern(64, 3)[0]);
}

// The operator names the model: every other node is refused, the first one too.
TEST_F(SeveralNodesTest, AModelPickedForTheRunIsTheOnlyOneWritten) {
  const std::string hex = dir.Write("firmware.hex", IntelHexText(Pattern(300, 4), true));
  WithDialog([&](TBatchForm& dialog) {
    dialog.findChild<QLineEdit*>("FlashFileEdit")->setText(QString::fromStdString(hex));
    auto* models = dialog.findChild<QComboBox*>("ModelComboBox");
    ASSERT_NE(models, nullptr);
    EXPECT_EQ(models->currentText(), "The first node's model");
    const int atmega328p = models->findText(QStringLiteral("ATmega328P"));
    ASSERT_GE(atmega328p, 1);
    models->setCurrentIndex(atmega328p);
    dialog.findChild<QPushButton*>("StartButton")->click();
    const char* outcomes[] = {"Wrong model", "Wrong model", "Complete", "Device not found"};
    for (int row = 0; row < 4; ++row) EXPECT_EQ(Cell(dialog, row, 3), outcomes[row]) << row;
    EXPECT_EQ(Cell(dialog, 0, 5).toStdString(),
              "ATmega16 (signature 1E9403) is not the expected model: ATmega328P; nothing was "
              "written.");
  });
  EXPECT_EQ(Bus()->Flash(Mega328P)[0], Pattern(300, 4)[0]);
  for (const std::uint8_t address : {Mega16, Twin16})
    EXPECT_EQ(Bus()->Flash(address), std::vector<std::uint8_t>(16384, 0xFF));
}

}  // namespace
