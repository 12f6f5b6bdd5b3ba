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
  // A panel that grew or shrank moved the others.
  for (int i = 0; i < PanelCount; ++i) ShowText(i);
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
  // A panel's frame and the gap to the next take this beside the text.
  constexpr int TextMargin = PanelGap + 6;
  const auto wanted = [&](int panel) {
    return std::max(PanelWidths[panel],
                    fontMetrics().horizontalAdvance(texts_[panel]) + TextMargin);
  };
  const int room = std::max(0, width() - OutcomeWidth);
  const int baud = std::min(wanted(1), std::max(PanelWidths[1], room - PanelWidths[0]));
  const int port = std::min(wanted(0), std::max(PanelWidths[0], room - baud));
  const int widths[PanelCount - 1] = {port, baud};
  int left = 0;
  for (int i = 0; i < PanelCount - 1; ++i) {
    panels_[i]->setGeometry(left, PanelTop, widths[i] - PanelGap, PanelHeight);
    left += widths[i];
  }
  panels_[PanelCount - 1]->setGeometry(left, PanelTop, std::max(0, width() - left), PanelHeight);
}

void StatusBar::ShowText(int panel) {
  QLabel* label = panels_[panel];
  const QString& text = texts_[panel];
  const int room = label->contentsRect().width() - 2;
  const QString shown = label->fontMetrics().elidedText(text, Qt::ElideMiddle, room);
  label->setText(shown);
  QStringList tip;
  if (shown != text) tip << text;
  if (!details_[panel].isEmpty()) tip << details_[panel];
  label->setToolTip(tip.join(QLatin1Char('\n')));
}
