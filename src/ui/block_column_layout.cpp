/*
 * Stacks the blocks of a column one under another, each at the height it asks for at the layout's
 * width, whatever height the layout is offered. items_ owns the layout items and the destructor
 * deletes them. sizeHint and minimumSize report the same height, so a parent cannot squeeze the
 * blocks. A block asking for zero height gets no spacing after it.
 */
#include "ui/block_column_layout.h"

#include <QWidget>

#include <algorithm>

namespace korvane {

namespace {

int heightOf(const QLayoutItem* item, int width) {
    return item->hasHeightForWidth() ? item->heightForWidth(width) : item->sizeHint().height();
}

}  // namespace

BlockColumnLayout::BlockColumnLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

BlockColumnLayout::~BlockColumnLayout() {
    // Deleting a QWidgetItem leaves its block widget alive.
    for (QLayoutItem* item : items_) delete item;
}

void BlockColumnLayout::insertBlock(int index, QWidget* block) {
    // Hidden for a while, a block keeps its room.
    QSizePolicy policy = block->sizePolicy();
    // A hidden block keeps reporting its size, so the blocks below it stay where they are.
    policy.setRetainSizeWhenHidden(true);
    block->setSizePolicy(policy);
    // Makes the block a child of the layout's widget if it is not already one.
    addChildWidget(block);
    index = std::clamp(index, 0, count());
    items_.insert(items_.begin() + index, new QWidgetItem(block));
    invalidate();
}

void BlockColumnLayout::addItem(QLayoutItem* item) {
    items_.push_back(item);
    invalidate();
}

QLayoutItem* BlockColumnLayout::itemAt(int index) const {
    return index >= 0 && index < count() ? items_[static_cast<std::size_t>(index)] : nullptr;
}

QLayoutItem* BlockColumnLayout::takeAt(int index) {
    if (index < 0 || index >= count()) return nullptr;
    QLayoutItem* item = items_[static_cast<std::size_t>(index)];
    items_.erase(items_.begin() + index);
    invalidate();
    return item;
}

int BlockColumnLayout::count() const {
    return static_cast<int>(items_.size());
}

int BlockColumnLayout::heightAt(int width) const {
    int height = 0;
    for (const QLayoutItem* item : items_) {
        if (const int itemHeight = heightOf(item, width); itemHeight > 0) height += itemHeight + spacing();
    }
    // For example, heights 100, 0 and 50 with spacing 6 give 106 + 56 − 6 = 156; with no blocks,
    // or only empty ones, the result is 0.
    return std::max(0, height - spacing());
}

QSize BlockColumnLayout::sizeHint() const {
    int width = 0;
    for (const QLayoutItem* item : items_) width = std::max(width, item->sizeHint().width());
    // Measures at the layout's current width once it has one, else at the widest block hint.
    return {width, heightAt(geometry().isValid() ? geometry().width() : width)};
}

QSize BlockColumnLayout::minimumSize() const {
    // As tall as the blocks ask: squeezed a little below that, the column would take the
    // little from every block and lay out every widget again.
    int width = 0;
    for (const QLayoutItem* item : items_) width = std::max(width, item->minimumSize().width());
    // The same height as sizeHint, so the minimum cannot be less than what the blocks ask for.
    return {width, heightAt(geometry().isValid() ? geometry().width() : width)};
}

void BlockColumnLayout::setGeometry(const QRect& rect) {
    QLayout::setGeometry(rect);
    int y = rect.top();
    for (QLayoutItem* item : items_) {
        const int height = heightOf(item, rect.width());
        item->setGeometry(QRect(rect.left(), y, rect.width(), height));
        // A block with zero height is still given geometry but takes no spacing.
        if (height > 0) y += height + spacing();
    }
}

Qt::Orientations BlockColumnLayout::expandingDirections() const {
    // Asks for no extra room in either direction.
    return {};
}

}  // namespace korvane
