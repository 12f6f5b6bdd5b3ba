#include "app/tarvelinapplication.h"

#include <QMessageBox>
#include <exception>

#include "app/qtext.h"

bool DeliverReportingErrors(const std::function<bool()>& deliver, const ErrorReporter& report) {
  try {
    return deliver();
  } catch (const std::exception& error) {
    report(error.what());
  } catch (...) {
    report("Unknown error");
  }
  return false;
}

TarvelinApplication::TarvelinApplication(int& argc, char** argv) : QApplication(argc, argv) {
  // The window is laid out in fixed pixels for the classic look: group box captions
  // set into the frame line, as its places assume.
  setStyle(QStringLiteral("Windows"));
}

bool TarvelinApplication::notify(QObject* receiver, QEvent* event) {
  return DeliverReportingErrors([&] { return QApplication::notify(receiver, event); },
                                &ShowErrorBox);
}

void TarvelinApplication::ShowErrorBox(const std::string& text) {
  QMessageBox box(QMessageBox::Critical, QStringLiteral("Tarvelin"), ToQt(text), QMessageBox::Ok);
  box.setTextFormat(Qt::PlainText);
  box.exec();
}
