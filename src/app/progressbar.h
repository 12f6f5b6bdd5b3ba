#pragma once

#include <QProgressBar>

class QPaintEvent;

// The progress bar with its text drawn inside it, centred, in every style: styles that
// put the text beside the bar would leave the bar of the window's 229 pixels only some 30
// wide for a text like "page 1023 (1024 of 1024), 1:05 left".
class ProgressBar : public QProgressBar {
  Q_OBJECT
 public:
  using QProgressBar::QProgressBar;

 protected:
  void paintEvent(QPaintEvent* event) override;
};
