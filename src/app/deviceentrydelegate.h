#pragma once

#include "app/entryheightdelegate.h"

// The device list's entries in its popup: the name with the entry's bus address beside it
// ("Pump (17)"), the address taken from the entry's Qt::UserRole. The list's own text
// stays the name.
class DeviceEntryDelegate : public EntryHeightDelegate {
  Q_OBJECT
 public:
  using EntryHeightDelegate::EntryHeightDelegate;

  // "Pump (17)"
  static QString EntryText(const QString& name, int address);

 protected:
  void initStyleOption(QStyleOptionViewItem* option, const QModelIndex& index) const override;
};
