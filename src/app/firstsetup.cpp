#include "app/firstsetup.h"

#include <QFile>
#include <QSaveFile>
#include <QTemporaryDir>
#include <filesystem>
#include <system_error>

#include "app/qtext.h"
#include "operations/startupconfig.h"

// The resources live in a static library: nothing else would pull them in.
static void InitExampleResources() { Q_INIT_RESOURCE(firstsetup); }

namespace {

// The examples ship inside the program (firstsetup.qrc), so that a first start finds
// them wherever the program was installed.
std::string ExampleFile(const char* name) {
  InitExampleResources();
  QFile file(QStringLiteral(":/examples/") + QString::fromLatin1(name));
  if (!file.open(QIODevice::ReadOnly)) return {};
  return file.readAll().toStdString();
}

// QSaveFile writes beside the file and renames it over the file once complete.
std::string Save(const std::string& folder, const char* name, const std::string& text) {
  const std::string path = folder + "/" + name;
  QSaveFile file(QFile::decodeName(path.c_str()));
  if (file.open(QIODevice::WriteOnly) &&
      file.write(text.data(), static_cast<qint64>(text.size())) ==
          static_cast<qint64>(text.size()) &&
      file.commit()) {
    return {};
  }
  return "Cannot save to " + path + ": " + FromQt(file.errorString());
}

std::string WriteFiles(const std::string& folder, const FirstSetupChoice& choice) {
  std::error_code code;
  std::filesystem::create_directories(folder, code);
  if (code) return "Cannot make the folder " + folder + ": " + code.message();
  const std::string port = choice.Simulated ? "sim:bus.cfg" : choice.Port;
  const std::string config =
      "Port=" + port + "\nBaudrate=" + std::to_string(choice.Baudrate) + "\n";
  std::string problem = Save(folder, ItemsFileName, choice.Items);
  if (problem.empty() && choice.Simulated)
    problem = Save(folder, "bus.cfg", ExampleFile("bus.cfg"));
  if (problem.empty()) problem = Save(folder, ConfigFileName, config);
  return problem;
}

}  // namespace

std::string ExampleItems() { return ExampleFile("items.cfg"); }

std::string WriteFirstSetup(const std::string& folder, const FirstSetupChoice& choice) {
  if (!choice.Simulated && choice.Port.empty()) return "Choose a serial port or the simulated bus.";
  if (choice.Baudrate <= 0) return "The baud rate must be positive.";
  // The start-up reads these files again; what it would refuse is refused here, while
  // the dialog is still open to mend it.
  QTemporaryDir trial;
  if (!trial.isValid()) return "Cannot make a temporary folder: " + FromQt(trial.errorString());
  const std::string trialFolder = PathFromQt(trial.path());
  std::string problem = WriteFiles(trialFolder, choice);
  if (!problem.empty()) return problem;
  try {
    ReadPortSettings(trialFolder);
    if (ReadDeviceItems(trialFolder).empty()) return "The device list is empty.";
  } catch (const StartupError& error) {
    return error.what();
  }
  return WriteFiles(folder, choice);
}
