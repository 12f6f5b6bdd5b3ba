#include "app/statusbar.h"

#include <QLabel>
#include <QStringList>
#include <algorithm>

#include "app/fonts.h"

namespace {

constexpr int PanelTop = 2;
constexpr int PanelHeight = 23;
constexpr int PanelGap = 2;

}  // namespace

StatusBar::StatusBar(QWidget* parent) : QFrame(parent) {
  // A status bar font: plain, 11 pixels high, not the window's bold face.
  setFont(ArialFont(11, false));
  for (int i = 0; i < PanelCount; ++i) {
    auto* panel = new QLabel(this);
    panel->setObjectName(QStringLiteral("StatusPanel%1").arg(i));
    panel->setFrameStyle(QFrame::Panel | QFrame::Sunken);
    panel->setAlignment(Qt::AlignCenter);
    // Outcomes quote paths and device texts, which may hold '<': never read them as markup.
    panel->setTextFormat(Qt::PlainText);
    panels_[i] = panel;
  }
  ArrangePanels();
}

void StatusBar::SetText(int panel, const QString& text, const QString& detail) {
  texts_.at(panel) = text;
  details_.at(panel) = detail;
  // A hidden bar gets its resize event only when shown: place the panels for its
  // present width before measuring the room.
  ArrangePanels();
  ShowText(panel);
  // Outcomes are written from handler work that keeps the event loop busy; show them now.
  panels_[panel]->repaint();
}

QString StatusBar::Text(int panel) const { return texts_.at(panel); }

QLabel* StatusBar::Panel(int panel) const { return panels_.at(panel); }

void StatusBar::resizeEvent(QResizeEvent* event) {
  QFrame::resizeEvent(event);
  ArrangePanels();
  for (int i = 0; i < PanelCount; ++i) ShowText(i);
}

void StatusBar::ArrangePanels() {
  int left = 0;
  for (int i = 0; i < PanelCount - 1; ++i) {
    panels_[i]->setGeometry(left, PanelTop, PanelWidths[i] - PanelGap, PanelHeight);
    left += PanelWidths[i];
  }
  panels_[PanelCount - 1]->setGeometry(left, PanelTop, std::max(0, width() - left), PanelHeight);
}

void StatusBar::ShowText(int panel) {
  QLabel* label = panels_[panel];
  const QString& text = texts_[panel];
  // Port names differ at their end (ttyUSB0, ttyUSB1): keep the end in view.
  const Qt::TextElideMode mode = panel == 0 ? Qt::ElideMiddle : Qt::ElideRight;
  const int room = label->contentsRect().width() - 2;
  const QString shown = label->fontMetrics().elidedText(text, mode, room);
  label->setText(shown);
  QStringList tip;
  if (shown != text) tip << text;
  if (!details_[panel].isEmpty()) tip << details_[panel];
  label->setToolTip(tip.join(QLatin1Char('\n')));
}
