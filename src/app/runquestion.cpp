/*
 * Words the single confirmation for a run, with the files and nodes named in one sentence and each
 * warning on a line below it.
 */
#include "app/runquestion.h"

#include <QFileInfo>
#include <QStringList>

#include "app/qtext.h"
#include "operations/sourcekind.h"

RunQuestion MakeRunQuestion(const std::vector<BatchRun::Node>& nodes,
                            const std::optional<SequenceSource>& flash,
                            const std::optional<SequenceSource>& eeprom) {
  RunQuestion question;
  QStringList files;
  // Flash comes first, so file names and warnings share one order; a source that is not given adds
  // neither.
  for (const bool isFlash : {true, false}) {
    const std::optional<SequenceSource>& source = isFlash ? flash : eeprom;
    if (!source) continue;
    files << QFileInfo(ToQt(source->Path)).fileName();
    if (PointsAtOtherMemory(isFlash, source->Name, source->Image))
      question.Warnings.push_back(OtherMemoryWarning(isFlash));
  }
  QStringList names;
  for (const BatchRun::Node& node : nodes)
    names << QStringLiteral("%1 (%2)").arg(node.Name).arg(node.Address);
  question.Text = QStringLiteral("Write %1 to %2 %3: %4?")
                      .arg(files.join(QStringLiteral(" and ")))
                      .arg(nodes.size())
                      .arg(nodes.size() == 1 ? QStringLiteral("node") : QStringLiteral("nodes"))
                      .arg(names.join(QStringLiteral(", ")));
  // Added last so that the warnings stand below the finished question; they also stay in the list
  // for the caller.
  for (const std::string& warning : question.Warnings) question.Text += '\n' + ToQt(warning);
  return question;
}
