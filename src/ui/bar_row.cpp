/*
 * Lays out a horizontal row that, when it is narrower than its one-line size hint and has a
 * horizontal stretch with items on both sides, stacks the items before the stretch on a first line
 * at the left and the rest on a second line at the right. split() sorts the items into the two
 * lines and says whether a break is possible at all. breaksAt() adds the width test, and
 * heightForWidth, minimumSize and setGeometry hand the work back to QHBoxLayout whenever it says
 * no. On two lines, widths() shares out each line's room, lineHeight() takes the tallest item at
 * those widths, and place() sets each item's geometry, centred in its line.
 */
#include "ui/bar_row.h"

#include <QSpacerItem>
#include <QWidget>

#include <algorithm>
#include <vector>

namespace korvane {

namespace {

bool isStretch(QLayoutItem* item) {
    // Only a spacer that expands horizontally counts as a stretch; fixed spacers do not split the
    // row.
    return item->spacerItem() && (item->expandingDirections() & Qt::Horizontal);
}

int itemHeight(QLayoutItem* item, int width) {
    // An item whose height depends on its width, such as a wrapping label, is asked at the width
    // it will actually get, never below its minimum. Any other item gets its hinted height, kept
    // between its minimum and maximum.
    if (item->hasHeightForWidth()) return std::max(item->minimumSize().height(), item->heightForWidth(width));
    return std::clamp(item->sizeHint().height(), item->minimumSize().height(), item->maximumSize().height());
}

// The widths of a line's items in `room`: each as wide as it likes, the ones with room to
// give narrowed in turn, from the first, when the line is too narrow for that.
std::vector<int> widths(const QList<QLayoutItem*>& items, int room, int spacing) {
    std::vector<int> result;
    int total = spacing * std::max<int>(0, static_cast<int>(items.size()) - 1);
    for (QLayoutItem* item : items) {
        result.push_back(std::max(item->sizeHint().width(), item->minimumSize().width()));
        total += result.back();
    }
    // Narrowing runs from the first item. For example, with hints 100 and 80, minimums 60 and 50,
    // spacing 8 and room 150, the total is 188; the first item gives min(38, 40) = 38 and ends at
    // 62, and the loop stops. If every item reaches its minimum and the line is still too wide, it
    // stays too wide.
    for (qsizetype at = 0; at < items.size() && total > room; ++at) {
        const int give = std::min(total - room, result[static_cast<std::size_t>(at)] - items[at]->minimumSize().width());
        // An item already at its minimum has nothing to give.
        if (give <= 0) continue;
        result[static_cast<std::size_t>(at)] -= give;
        total -= give;
    }
    return result;
}

}  // namespace

bool BarRow::split(Lines& lines) const {
    bool afterStretch = false;
    bool hasStretch = false;
    for (int at = 0; at < count(); ++at) {
        QLayoutItem* item = itemAt(at);
        // Only the first stretch splits the row; any later one falls through to the spacer check
        // below and is dropped.
        if (!afterStretch && isStretch(item)) {
            afterStretch = true;
            hasStretch = true;
            continue;
        }
        // Hidden items and every other spacer take no place on either line.
        if (item->isEmpty() || item->spacerItem()) continue;
        (afterStretch ? lines.trailing : lines.leading).append(item);
    }
    // With one side empty, a break would leave a line with nothing on it, so the row stays a
    // single line.
    return hasStretch && !lines.leading.isEmpty() && !lines.trailing.isEmpty();
}

int BarRow::leastWidth(const QList<QLayoutItem*>& items) const {
    int width = spacing() * std::max<int>(0, static_cast<int>(items.size()) - 1);
    for (QLayoutItem* item : items) width += item->minimumSize().width();
    return width;
}

int BarRow::lineHeight(const QList<QLayoutItem*>& items, int width) const {
    const std::vector<int> sizes = widths(items, width, spacing());
    int height = 0;
    for (qsizetype at = 0; at < items.size(); ++at) {
        height = std::max(height, itemHeight(items[at], sizes[static_cast<std::size_t>(at)]));
    }
    return height;
}

bool BarRow::breaksAt(int width) const {
    Lines lines;
    // The hint width includes the margins, as `width` does.
    return split(lines) && width < QHBoxLayout::sizeHint().width();
}

bool BarRow::hasHeightForWidth() const {
    Lines lines;
    // Reports height-for-width whenever a break is possible, so the parent asks again at each
    // width.
    return split(lines) || QHBoxLayout::hasHeightForWidth();
}

int BarRow::heightForWidth(int width) const {
    if (!breaksAt(width)) {
        return QHBoxLayout::hasHeightForWidth() ? QHBoxLayout::heightForWidth(width) : QHBoxLayout::sizeHint().height();
    }
    Lines lines;
    split(lines);
    const QMargins margins = contentsMargins();
    const int inner = width - margins.left() - margins.right();
    // Two lines with one spacing between them, inside the top and bottom margins.
    return margins.top() + lineHeight(lines.leading, inner) + spacing() + lineHeight(lines.trailing, inner) +
           margins.bottom();
}

QSize BarRow::minimumSize() const {
    QSize least = QHBoxLayout::minimumSize();
    Lines lines;
    if (!split(lines)) return least;
    const QMargins margins = contentsMargins();
    // On two lines the row needs only the wider line's minimum; the height stays QHBoxLayout's
    // one-line minimum.
    least.setWidth(std::max(leastWidth(lines.leading), leastWidth(lines.trailing)) + margins.left() + margins.right());
    return least;
}

void BarRow::place(const QList<QLayoutItem*>& items, const QRect& line, bool atRight) const {
    const std::vector<int> sizes = widths(items, line.width(), spacing());
    int total = spacing() * std::max<int>(0, static_cast<int>(items.size()) - 1);
    for (const int size : sizes) total += size;
    // A trailing line ends at the right edge. For example, a line from x 0 with width 300 and
    // content 120 wide gives right() 299, so the content starts at 299 + 1 − 120 = 180.
    int x = atRight ? line.right() + 1 - total : line.left();
    for (qsizetype at = 0; at < items.size(); ++at) {
        const int width = sizes[static_cast<std::size_t>(at)];
        // Capped at the line's height and centred in it: a 24-high item in a 40-high line sits 8
        // below the line's top.
        const int height = std::min(line.height(), itemHeight(items[at], width));
        items[at]->setGeometry(QRect(x, line.top() + (line.height() - height) / 2, width, height));
        x += width + spacing();
    }
}

void BarRow::setGeometry(const QRect& rect) {
    if (!breaksAt(rect.width())) {
        QHBoxLayout::setGeometry(rect);
        return;
    }
    // Records the rect without letting QHBoxLayout place the items on one line; place() positions
    // them instead.
    QLayout::setGeometry(rect);
    Lines lines;
    split(lines);
    const QRect inner = rect.marginsRemoved(contentsMargins());
    const int first = lineHeight(lines.leading, inner.width());
    const int second = lineHeight(lines.trailing, inner.width());
    place(lines.leading, QRect(inner.left(), inner.top(), inner.width(), first), false);
    place(lines.trailing, QRect(inner.left(), inner.top() + first + spacing(), inner.width(), second), true);
}

}  // namespace korvane
