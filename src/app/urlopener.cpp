/*
 * Wraps the QDesktopServices call in a replaceable function, dropping its result.
 */
#include "app/urlopener.h"

#include <QDesktopServices>

UrlOpener DefaultUrlOpener() {
  return [](const QUrl& url) { QDesktopServices::openUrl(url); };
}
