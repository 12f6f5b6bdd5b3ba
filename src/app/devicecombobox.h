#pragma once

#include <QComboBox>

class QKeyEvent;
class QWheelEvent;

// The device list. Picking a node identifies it and readies Write for it, so a pick must
// be deliberate: from the open list (a click, or Enter on an entry). The wheel over the
// closed list and the keys that would step through it while closed (arrows, Page Up/Down,
// Home, End, typing a name) do nothing; Alt+Down, F4 and Space still open it.
class DeviceComboBox : public QComboBox {
  Q_OBJECT
 public:
  using QComboBox::QComboBox;

 protected:
  void wheelEvent(QWheelEvent* event) override;
  void keyPressEvent(QKeyEvent* event) override;
};
