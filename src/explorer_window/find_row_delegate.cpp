/*
 * Draws each Find table cell in two passes. First the style paints the row's background,
 * alternation, selection and focus with the text and icon removed. Then the delegate draws its own
 * content on top, inside save and restore so its pen and font don't leak into other cells. The
 * name column gets an icon before a name shortened in the middle, the Where column is shortened at
 * the left so the end of the path stays visible, and the size is right-aligned.
 */
#include "explorer_window/find_row_delegate.h"

#include <QApplication>
#include <QPainter>

#include "explorer_window/file_row_delegate.h"
#include "explorer_window/find_results_model.h"
#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

QSize FindRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QSize size = QStyledItemDelegate::sizeHint(option, index);
    // Rows are at least 24 scaled pixels tall even when the style's own hint is smaller.
    size.setHeight(std::max(size.height(), TypeScale::pixels(24)));
    return size;
}

void FindRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    QStyleOptionViewItem ground = option;
    initStyleOption(&ground, index);
    // Clearing text and icon keeps the style from drawing them underneath the custom text.
    ground.text.clear();
    ground.icon = QIcon();
    const QWidget* widget = option.widget;
    QStyle* style = widget ? widget->style() : QApplication::style();
    style->drawControl(QStyle::CE_ItemViewItem, &ground, painter, widget);

    const bool selected = option.state & QStyle::State_Selected;
    const QPalette& palette = option.palette;
    // Content is inset 6 pixels on each side of the cell.
    const QRect cell = option.rect.adjusted(6, 0, -6, 0);
    const QString text = index.data(Qt::DisplayRole).toString();
    painter->save();
    painter->setFont(TypeScale::font(TextStyle::body));
    const QFontMetrics metrics(painter->font());
    // On a selected row every column uses the highlighted text colour so it stays readable on the
    // highlight.
    const QColor secondary = selected ? palette.color(QPalette::HighlightedText) : Colors::secondaryText(palette);
    switch (index.column()) {
        case FindResultsModel::name: {
            const QString path = index.data(FindResultsModel::pathRole).toString();
            const bool folder = index.data(FindResultsModel::isFolderRole).toBool();
            const int side = TypeScale::pixels(16);
            // The icon square is 16 scaled pixels, centred vertically and nudged one pixel down.
            const QRect icon(cell.left(), cell.center().y() - side / 2 + 1, side, side);
            FileRowDelegate::paintIcon(painter, icon, path, folder);
            const QRect rest = cell.adjusted(side + TypeScale::pixels(6), 0, 0, 0);
            painter->setPen(selected ? palette.color(QPalette::HighlightedText) : palette.color(QPalette::Text));
            painter->drawText(rest, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(text, Qt::ElideMiddle, rest.width()));
            break;
        }
        case FindResultsModel::where:
            painter->setPen(secondary);
            painter->drawText(cell, Qt::AlignLeft | Qt::AlignVCenter,
                              metrics.elidedText(text, Qt::ElideLeft, cell.width()));
            break;
        default:
            painter->setPen(secondary);
            painter->drawText(cell, Qt::AlignRight | Qt::AlignVCenter, text);
            break;
    }
    painter->restore();
}

}  // namespace korvane
