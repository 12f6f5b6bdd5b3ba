#include <gtest/gtest.h>

#include <QAbstractItemView>
#include <QApplication>
#include <QTest>
#include <QWheelEvent>

#include "sim/simbus.h"
#include "windowfixture.h"

namespace {

// A node is picked from the open list only: the wheel over the closed list and the keys
// that would step through it identify nothing, so Write never turns to another node
// unasked.
TEST_F(WindowFixture, WheelAndKeysOverTheClosedDeviceListLeaveTheNodeAlone) {
  ASSERT_TRUE(Start());
  Select(0);
  ASSERT_TRUE(state.Connected);
  QComboBox* list = DeviceList();
  list->setFocus();
  const int asked328P = Bus()->Counters(Mega328P).FramesReceived;
  const int askedMega16 = Bus()->Counters(Mega16).FramesReceived;

  for (const int delta : {-120, 120, -120, -120}) {
    QWheelEvent wheel(QPointF(20, 10), list->mapToGlobal(QPointF(20, 10)), QPoint(),
                      QPoint(0, delta), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
    QApplication::sendEvent(list, &wheel);
  }
  for (const Qt::Key key :
       {Qt::Key_Down, Qt::Key_Up, Qt::Key_PageDown, Qt::Key_PageUp, Qt::Key_End, Qt::Key_Home}) {
    SCOPED_TRACE(key);
    QTest::keyClick(list, key);
  }
  QTest::keyClick(list, 'N');  // would jump to Nobody
  QTest::keyClick(list, 'M');

  EXPECT_EQ(list->currentIndex(), 0);
  EXPECT_EQ(state.CurrentDevice.Sig.Address(), Mega16);
  EXPECT_TRUE(state.Connected);
  EXPECT_EQ(Bus()->Counters(Mega328P).FramesReceived, asked328P);
  EXPECT_EQ(Bus()->Counters(Mega16).FramesReceived, askedMega16);
  EXPECT_EQ(Label("DeviceTypeStaticText")->text(), "ATmega16");
  EXPECT_TRUE(boxes.Boxes.empty());

  // The list still opens from the keyboard for a deliberate pick.
  QTest::keyClick(list, Qt::Key_Down, Qt::AltModifier);
  EXPECT_TRUE(list->view()->isVisible());
  list->hidePopup();
}

}  // namespace
