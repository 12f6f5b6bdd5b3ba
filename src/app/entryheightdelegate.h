#pragma once

#include <QStyledItemDelegate>

// Draws list entries at a fixed height (the device list's 14 pixels).
class EntryHeightDelegate : public QStyledItemDelegate {
  Q_OBJECT
 public:
  EntryHeightDelegate(int height, QObject* parent);
  QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;

 private:
  int height_;
};
