#include "ui/wrapping_grid.h"

#include <QWidget>

#include <algorithm>

namespace korvane {

WrappingGrid::WrappingGrid(int columns, int horizontalSpacing, int verticalSpacing, bool fillRows, QWidget* parent)
    : QLayout(parent),
      columns_(std::max(1, columns)),
      horizontal_(horizontalSpacing),
      vertical_(verticalSpacing),
      fillRows_(fillRows) {
    setContentsMargins(0, 0, 0, 0);
}

WrappingGrid::~WrappingGrid() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void WrappingGrid::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int WrappingGrid::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* WrappingGrid::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* WrappingGrid::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    invalidate();
    return item;
}

Qt::Orientations WrappingGrid::expandingDirections() const {
    return Qt::Horizontal;
}

int WrappingGrid::widestLeast() const {
    int widest = 0;
    for (const QLayoutItem* item : items_) {
        if (!item->isEmpty()) widest = std::max(widest, item->minimumSize().width());
    }
    return widest;
}

int WrappingGrid::columnsAt(int width) const {
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    const int widest = widestLeast();
    int columns = columns_;
    while (columns > 1 && columns * widest + (columns - 1) * horizontal_ > inner) --columns;
    return columns;
}

int WrappingGrid::arrange(const QRect& rect, bool place) const {
    const QMargins margins = contentsMargins();
    const QRect inner = rect.marginsRemoved(margins);
    const int columns = columnsAt(rect.width());
    const int columnWidth = std::max(0, (inner.width() - (columns - 1) * horizontal_) / columns);
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) shown.append(item);
    }
    const auto heightOf = [columnWidth](const QLayoutItem* item) {
        const int height = item->hasHeightForWidth() ? item->heightForWidth(columnWidth) : item->sizeHint().height();
        return std::clamp(height, item->minimumSize().height(), item->maximumSize().height());
    };
    int y = inner.top();
    for (qsizetype first = 0; first < shown.size(); first += columns) {
        const qsizetype last = std::min<qsizetype>(shown.size(), first + columns);
        int rowHeight = 0;
        for (qsizetype at = first; at < last; ++at) rowHeight = std::max(rowHeight, heightOf(shown[at]));
        if (place) {
            for (qsizetype at = first; at < last; ++at) {
                const int x = inner.left() + static_cast<int>(at - first) * (columnWidth + horizontal_);
                const int height = fillRows_ ? std::min(rowHeight, shown[at]->maximumSize().height()) : heightOf(shown[at]);
                shown[at]->setGeometry(QRect(x, y, columnWidth, height));
            }
        }
        y += rowHeight + (last < shown.size() ? vertical_ : 0);
    }
    return y - inner.top() + margins.top() + margins.bottom();
}

int WrappingGrid::heightForWidth(int width) const {
    return arrange(QRect(0, 0, width, 0), false);
}

QSize WrappingGrid::minimumSize() const {
    const QMargins margins = contentsMargins();
    // The height it takes at its most columns: the real height comes from heightForWidth,
    // and a least height of one column would leave room standing empty below the rows.
    return {widestLeast() + margins.left() + margins.right(), heightForWidth(sizeHint().width())};
}

QSize WrappingGrid::sizeHint() const {
    const QMargins margins = contentsMargins();
    int widest = 0;
    int shown = 0;
    for (const QLayoutItem* item : items_) {
        if (item->isEmpty()) continue;
        widest = std::max(widest, item->sizeHint().width());
        ++shown;
    }
    const int columns = std::max(1, std::min(columns_, shown));
    const int width = columns * widest + (columns - 1) * horizontal_ + margins.left() + margins.right();
    return {width, heightForWidth(width)};
}

void WrappingGrid::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    arrange(rect, true);
}

}  // namespace korvane
