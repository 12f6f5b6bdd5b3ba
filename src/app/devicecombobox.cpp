/*
 * Filters input before QComboBox sees it: an ignored event changes no selection and is offered to
 * the parent widget instead, while the keys let through keep their usual effect.
 */
#include "app/devicecombobox.h"

#include <QKeyEvent>
#include <QWheelEvent>

void DeviceComboBox::wheelEvent(QWheelEvent* event) { event->ignore(); }

void DeviceComboBox::keyPressEvent(QKeyEvent* event) {
  switch (event->key()) {
    case Qt::Key_Down:
      // Alt+Down opens the list, as everywhere.
      if ((event->modifiers() & Qt::AltModifier) != 0) break;
      event->ignore();
      return;
    case Qt::Key_Up:
    case Qt::Key_PageUp:
    case Qt::Key_PageDown:
    case Qt::Key_Home:
    case Qt::Key_End:
      event->ignore();
      return;
    // Space needs its own case: its text is printable, so the default branch would swallow it.
    case Qt::Key_Space:
    case Qt::Key_F4:
    case Qt::Key_Tab:
    case Qt::Key_Backtab:
    case Qt::Key_Escape:
    case Qt::Key_Return:
    case Qt::Key_Enter:
      break;
    default:
      // Typing a name would jump to it and identify it.
      if (!event->text().isEmpty() && event->text().at(0).isPrint()) {
        event->ignore();
        return;
      }
      break;
  }
  QComboBox::keyPressEvent(event);
}
