#pragma once

#include <QFrame>
#include <QString>
#include <array>

class QLabel;
class QResizeEvent;

// The window's status bar: three sunken panels side by side, text centred: the port (80
// pixels), the baud rate (120 pixels) and the outcome of the latest action, which runs to
// the bar's right edge.
class StatusBar : public QFrame {
  Q_OBJECT
 public:
  static constexpr int PanelCount = 3;
  // The widths of the panels before the last one, which takes the rest of the bar.
  static constexpr std::array<int, PanelCount - 1> PanelWidths{80, 120};

  explicit StatusBar(QWidget* parent);

  // Text too wide for its panel is cut with "..." and shown whole in the tooltip: the
  // port panel cuts in the middle, so that the end of a device name stays in view, the
  // others at the end. The detail, when given, goes into the tooltip below the text. The
  // text is shown as written, never read as markup.
  void SetText(int panel, const QString& text, const QString& detail = QString());
  // The whole text of a panel.
  QString Text(int panel) const;
  // The panel's label, named "StatusPanel0" to "StatusPanel2".
  QLabel* Panel(int panel) const;

 protected:
  void resizeEvent(QResizeEvent* event) override;

 private:
  void ArrangePanels();
  void ShowText(int panel);

  std::array<QLabel*, PanelCount> panels_{};
  std::array<QString, PanelCount> texts_;
  std::array<QString, PanelCount> details_;
};
