#pragma once

#include <QFont>
#include <QString>

// The path as it fits a label: unchanged when its width in the font is at most
// maxWidth; otherwise leading directories are dropped from the left, one at a time,
// with ".../" in their place, and at last the marker too:
// /home/ann/fw/main.hex -> .../ann/fw/main.hex -> .../fw/main.hex -> .../main.hex ->
// main.hex. The first candidate that fits is returned; the file name itself is never
// shortened, so the last candidate may still be too wide.
QString FitPathToWidth(const QString& path, const QFont& font, int maxWidth);
