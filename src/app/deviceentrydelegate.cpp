/*
 * Lets the base class fill the style option, then rewrites only its text, so the model's data stay
 * as they are.
 */
#include "app/deviceentrydelegate.h"

QString DeviceEntryDelegate::EntryText(const QString& name, int address) {
  return QStringLiteral("%1 (%2)").arg(name).arg(address);
}

void DeviceEntryDelegate::initStyleOption(QStyleOptionViewItem* option,
                                          const QModelIndex& index) const {
  EntryHeightDelegate::initStyleOption(option, index);
  const QVariant address = index.data(Qt::UserRole);
  // Testing isValid() rather than the value keeps address 0 visible, as in "Pump (0)".
  if (address.isValid()) option->text = EntryText(option->text, address.toInt());
}
