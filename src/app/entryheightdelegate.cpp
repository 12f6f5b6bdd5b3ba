/*
 * Keeps the width QStyledItemDelegate works out and replaces only the height, whatever the font
 * asks for.
 */
#include "app/entryheightdelegate.h"

EntryHeightDelegate::EntryHeightDelegate(int height, QObject* parent)
    : QStyledItemDelegate(parent), height_(height) {}

QSize EntryHeightDelegate::sizeHint(const QStyleOptionViewItem& option,
                                    const QModelIndex& index) const {
  return {QStyledItemDelegate::sizeHint(option, index).width(), height_};
}
