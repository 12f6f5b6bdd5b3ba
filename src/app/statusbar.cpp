#include "app/statusbar.h"

#include <QApplication>
#include <QLabel>

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
  // The status bar keeps the system's own font, not the window's bold Arial.
  setFont(QApplication::font());
  int left = 0;
  for (int i = 0; i < PanelCount; ++i) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    panel->setGeometry(left, 2, PanelWidths[i] - 2, 23);
    left += PanelWidths[i];
    panels_[i] = panel;
  }
}

void StatusBar::SetText(int panel, const QString& text) {
  panels_.at(panel)->setText(text);
  // Outcomes are written from handler work that keeps the event loop busy; show them now.
  panels_.at(panel)->repaint();
}

QString StatusBar::Text(int panel) const { return panels_.at(panel)->text(); }

QLabel* StatusBar::Panel(int panel) const { return panels_.at(panel); }
