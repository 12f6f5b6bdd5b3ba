#pragma once

#include <QUrl>
#include <functional>

// Hands an address to the system's default handler (normally the web browser).
// The result is not looked at: if nothing opens it, nothing is reported.
using UrlOpener = std::function<void(const QUrl& url)>;

// QDesktopServices::openUrl.
UrlOpener DefaultUrlOpener();
