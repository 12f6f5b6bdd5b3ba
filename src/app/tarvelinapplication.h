#pragma once

#include <QApplication>
#include <functional>
#include <string>

// Shows the text of an error that escaped an event handler.
using ErrorReporter = std::function<void(const std::string& text)>;

// Delivers one event; an exception escaping it goes to report and the program goes
// on. Returns what deliver returned, false after an exception.
bool DeliverReportingErrors(const std::function<bool()>& deliver, const ErrorReporter& report);

// The application object: the classic widget style, and an error that escapes an event
// handler is shown in a box while the program goes on.
class TarvelinApplication : public QApplication {
  Q_OBJECT
 public:
  TarvelinApplication(int& argc, char** argv);
  bool notify(QObject* receiver, QEvent* event) override;

  // The box of an escaped error: caption "Tarvelin", the error icon, the error's text
  // as written (never read as markup).
  static void ShowErrorBox(const std::string& text);
};
