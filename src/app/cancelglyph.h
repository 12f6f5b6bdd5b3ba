#pragma once

#include <QIcon>

// The glyph of a cancel button: a red cross.
QIcon CancelGlyph();
