#pragma once

#include <QFrame>
#include <QString>
#include <array>

class QLabel;

// The window's status bar: three sunken panels side by side, text centred, of widths
// 80 (port), 120 (baud rate) and 130 (outcome of the latest action) pixels.
class StatusBar : public QFrame {
  Q_OBJECT
 public:
  static constexpr int PanelCount = 3;
  static constexpr std::array<int, PanelCount> PanelWidths{80, 120, 130};

  explicit StatusBar(QWidget* parent);

  // Text too wide for its panel is cut with "..." and shown whole in the tooltip.
  void SetText(int panel, const QString& text);
  // The whole text of a panel.
  QString Text(int panel) const;
  // The panel's label, named "StatusPanel0" to "StatusPanel2".
  QLabel* Panel(int panel) const;

 private:
  std::array<QLabel*, PanelCount> panels_{};
  std::array<QString, PanelCount> texts_;
};
