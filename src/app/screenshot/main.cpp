// tarvelin-screenshot: starts the main window in a directory with its configuration
// files (normally examples/), opens a source file, identifies a device as the user would,
// and saves a picture of the window. Used by tools/screenshot for the documentation; it
// is the real window and start-up, only the dialogs are answered from the command line.
// A relative source file is taken in the config directory and handed over as a full
// path, as the open dialog returns it.
//
// Usage: tarvelin-screenshot <config-dir> <device-entry> <source-file> <output.png>
#include <QApplication>
#include <QComboBox>
#include <QElapsedTimer>
#include <QPixmap>
#include <QPushButton>
#include <cstdio>
#include <filesystem>
#include <iostream>
#include <optional>
#include <string>

#include "app/appenvironment.h"
#include "app/filedialogs.h"
#include "app/messageboxes.h"
#include "app/qtext.h"
#include "app/tarvelinapplication.h"
#include "app/tmainform.h"
#include "link/transceiver.h"
#include "operations/programstate.h"
#include "ports/serialdevicefactory.h"

namespace {

// No modal box may stop an unattended run: a box is an error of the run.
class StderrBoxes : public MessageBoxes {
 public:
  void ShowError(QWidget*, const QString& caption, const QString& text) override {
    std::cerr << "tarvelin-screenshot: box \"" << FromQt(caption) << "\": " << FromQt(text) << "\n";
    failed = true;
  }
  bool AskYesNo(QWidget* parent, const QString& caption, const QString& text) override {
    ShowError(parent, caption, text);
    return false;
  }
  bool failed = false;
};

class OneFileDialogs : public FileDialogs {
 public:
  explicit OneFileDialogs(std::string path) : path_(std::move(path)) {}
  std::optional<std::string> GetOpenFileName(QWidget*, const QString&) override { return path_; }
  std::optional<std::string> GetSaveFileName(QWidget*, const QString&, const QString&) override {
    return std::nullopt;
  }

 private:
  std::string path_;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 5) {
    std::cerr
        << "usage: tarvelin-screenshot <config-dir> <device-entry> <source-file> <output.png>\n";
    return 2;
  }
  const std::string output = std::filesystem::absolute(argv[4]).string();
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  TarvelinApplication application(argc, argv);
  std::filesystem::current_path(argv[1]);

  StderrBoxes boxes;
  OneFileDialogs dialogs(std::filesystem::absolute(argv[3]).lexically_normal().string());
  AppEnvironment environment;
  environment.Boxes = &boxes;
  environment.Dialogs = &dialogs;
  environment.ModelDirectory = DefaultModelDirectory();

  QElapsedTimer clock;
  clock.start();
  ProgramState state;
  Transceiver transceiver;
  transceiver.SetDeviceFactory(MakeSerialDevice);
  TMainForm form(state, transceiver, environment);
  if (!form.StartUp()) return 1;
  form.show();
  QApplication::processEvents();
  std::cout << "window shown " << clock.elapsed() << " ms after start-up began\n";

  form.findChild<QPushButton*>("OpenFileButton")->click();
  auto* devices = form.findChild<QComboBox*>("DeviceComboBox");
  const int entry = devices->findText(QString::fromLocal8Bit(argv[2]));
  if (entry < 0) {
    std::cerr << "tarvelin-screenshot: no entry " << argv[2] << " in items.cfg\n";
    return 1;
  }
  devices->setFocus();
  devices->setCurrentIndex(entry);
  emit devices->activated(entry);
  QApplication::processEvents();
  if (boxes.failed || !state.Connected) {
    std::cerr << "tarvelin-screenshot: the device was not identified\n";
    return 1;
  }
  form.setFocus();  // no focus frame on the picture
  QApplication::processEvents();
  if (!form.grab().save(QString::fromLocal8Bit(output.c_str()), "PNG")) {
    std::cerr << "tarvelin-screenshot: cannot write " << output << "\n";
    return 1;
  }
  std::cout << "saved " << output << "\n";
  return 0;
}
