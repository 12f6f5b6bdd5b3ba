#include "app/statusbar.h"

#include <QLabel>

#include "app/fonts.h"

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
  // A status bar font: plain, 11 pixels high, not the window's bold face.
  setFont(ArialFont(11, false));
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
  QLabel* label = panels_.at(panel);
  texts_.at(panel) = text;
  const int room = label->contentsRect().width() - 2;
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideRight, room);
  label->setText(shown);
  label->setToolTip(shown == text ? QString() : text);
  // Outcomes are written from handler work that keeps the event loop busy; show them now.
  label->repaint();
}

QString StatusBar::Text(int panel) const { return texts_.at(panel); }

QLabel* StatusBar::Panel(int panel) const { return panels_.at(panel); }
