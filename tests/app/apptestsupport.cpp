/*
 * Message boxes and file dialogs that need nobody at the screen: each call records its request,
 * then takes its answer from the front of a queue. With the queue empty, a question gets Yes and a
 * file dialog gets Cancel.
 */
#include "apptestsupport.h"

#include <QLabel>
#include <QWidget>

#include "app/qtext.h"

void ScriptedMessageBoxes::ShowError(QWidget* parent, const QString& caption, const QString& text) {
  // Recorded before the hook runs, so WhileErrorShown finds this box last in Boxes.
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

bool ScriptedMessageBoxes::AskYesNoDefaultNo(QWidget* parent, const QString& caption,
                                             const QString& text) {
  const bool answer = AskYesNo(parent, caption, text);
  // AskYesNo has just appended this question, so it is the last box. The flag is only recorded: an
  // empty script still answers Yes.
  Boxes.back().DefaultNo = true;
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
  // Copied before pop_front destroys it; a queued nullopt cancels this one call.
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

// AutoText passes only when Qt would not take the text for markup; a label set to rich text fails
// even with plain words.
bool ShowsAsWritten(const QLabel& label) {
  return label.textFormat() == Qt::PlainText ||
         (label.textFormat() == Qt::AutoText && !Qt::mightBeRichText(label.text()));
}
