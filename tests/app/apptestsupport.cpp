#include "apptestsupport.h"

#include <unistd.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "app/qtext.h"

TempDir::TempDir() {
  std::string pattern = (std::filesystem::temp_directory_path() / "tarvelin-app-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = pattern;
}

TempDir::~TempDir() {
  std::error_code ignored;
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ignored);
  std::filesystem::remove_all(path_, ignored);
}

std::string TempDir::Write(const std::string& name, const std::string& text) const {
  const std::string path = File(name);
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream out(path, std::ios::binary);
  out << text;
  return path;
}

WorkingDirectory::WorkingDirectory(const std::string& path)
    : previous_(std::filesystem::current_path().string()) {
  std::filesystem::current_path(path);
}

WorkingDirectory::~WorkingDirectory() {
  std::error_code ignored;
  std::filesystem::current_path(previous_, ignored);
}

std::string ReadWholeFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

void ScriptedMessageBoxes::ShowError(QWidget* parent, const QString& caption, const QString& text) {
  Boxes.push_back({false, caption, text, parent != nullptr && parent->isVisible()});
  if (WhileErrorShown) WhileErrorShown(text);
}

bool ScriptedMessageBoxes::AskYesNo(QWidget* parent, const QString& caption, const QString& text) {
  Boxes.push_back({true, caption, text, parent != nullptr && parent->isVisible()});
  if (Answers.empty()) return true;
  const bool answer = Answers.front();
  Answers.pop_front();
  return answer;
}

std::vector<std::string> ScriptedMessageBoxes::Texts() const {
  std::vector<std::string> texts;
  for (const Box& box : Boxes) texts.push_back(FromQt(box.Text));
  return texts;
}

std::optional<std::string> ScriptedFileDialogs::GetOpenFileName(QWidget*, const QString& filter) {
  OpenFilters.push_back(filter);
  if (OpenAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = OpenAnswers.front();
  OpenAnswers.pop_front();
  return answer;
}

std::optional<std::string> ScriptedFileDialogs::GetSaveFileName(QWidget*, const QString& filter,
                                                                const QString& defaultExtension) {
  SaveRequests.push_back({filter, defaultExtension});
  if (SaveAnswers.empty()) return std::nullopt;
  std::optional<std::string> answer = SaveAnswers.front();
  SaveAnswers.pop_front();
  return answer;
}

std::string HexText(const std::vector<std::uint8_t>& bytes, bool segmentRecord) {
  std::string text = segmentRecord ? ":020000020000FC\r\n" : "";
  char field[8];
  for (std::size_t offset = 0; offset < bytes.size(); offset += 16) {
    const std::size_t count = std::min<std::size_t>(16, bytes.size() - offset);
    unsigned sum = static_cast<unsigned>(count + ((offset >> 8) & 0xFF) + (offset & 0xFF));
    std::snprintf(field, sizeof field, ":%02X", static_cast<unsigned>(count));
    text += field;
    std::snprintf(field, sizeof field, "%04X00", static_cast<unsigned>(offset & 0xFFFF));
    text += field;
    for (std::size_t i = 0; i < count; ++i) {
      std::snprintf(field, sizeof field, "%02X", bytes[offset + i]);
      text += field;
      sum += bytes[offset + i];
    }
    std::snprintf(field, sizeof field, "%02X\r\n", (0x100 - (sum & 0xFF)) & 0xFF);
    text += field;
  }
  return text + ":00000001FF\r\n";
}

std::vector<std::uint8_t> Pattern(std::size_t length, std::uint8_t seed) {
  std::vector<std::uint8_t> bytes(length);
  for (std::size_t i = 0; i < length; ++i) bytes[i] = static_cast<std::uint8_t>((i + seed) % 251);
  return bytes;
}

bool WaitFor(const std::function<bool()>& condition, std::chrono::milliseconds timeout) {
  QElapsedTimer timer;
  timer.start();
  while (!condition()) {
    if (timer.elapsed() > timeout.count()) return false;
    QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    QThread::msleep(1);
  }
  return true;
}
