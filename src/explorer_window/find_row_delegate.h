#pragma once

// Paints the Find table's cells: the file's icon at 16 before its name (ellipsis in the
// middle), the folder with the ellipsis at the head, the size at the right edge; both in
// the secondary colour.

#include <QStyledItemDelegate>

namespace korvane {

class FindRowDelegate : public QStyledItemDelegate {
    Q_OBJECT
public:
    using QStyledItemDelegate::QStyledItemDelegate;
    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override;
    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override;
};

}  // namespace korvane
