#pragma once

#include <QFont>

// Arial at a pixel height, or the nearest face the system has (fontconfig maps Arial
// to the metric-compatible Liberation Sans).
QFont ArialFont(int pixelSize, bool bold);
