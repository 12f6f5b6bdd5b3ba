#pragma once

#include <QFrame>
#include <QString>
#include <array>

class QLabel;
class QResizeEvent;

// The window's status bar: three sunken panels side by side, text centred: the port (80
// pixels), the baud rate (120 pixels) and the outcome of the latest action, which runs to
// the bar's right edge. The port and baud panels grow to show their texts whole (usual
// port names such as /dev/ttyUSB0 are wider than 80 pixels) as long as the outcome panel
// keeps room for "Complete successfully".
class StatusBar : public QFrame {
  Q_OBJECT
 public:
  // The panels, left to right: the port, the baud rate, the outcome and progress texts.
  static constexpr int PortPanel = 0;
  static constexpr int BaudRatePanel = 1;
  static constexpr int OutcomePanel = 2;
  static constexpr int PanelCount = 3;
  // The widths of the panels before the last one, which takes the rest of the bar.
  static constexpr std::array<int, PanelCount - 1> PanelWidths{80, 120};
  // The outcome panel's least width when the others grow.
  static constexpr int OutcomeWidth = 120;

  explicit StatusBar(QWidget* parent);

  // Text too wide for its panel is cut in the middle with "...", so that both the start
  // and the end (a port's number, an outcome's value) stay in view, and shown whole in
  // the tooltip. The detail, when given, goes into the tooltip below the text. The text is
  // shown as written, never read as markup.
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
