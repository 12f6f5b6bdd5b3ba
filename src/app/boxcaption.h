#pragma once

#include <QString>

// The caption of the window's message boxes. "v2.1" on purpose, whatever the program's
// version: the caption is part of the boxes' text, which users and their scripts know as
// it stands.
inline const QString BoxCaption = QStringLiteral("Tarvelin v2.1");
