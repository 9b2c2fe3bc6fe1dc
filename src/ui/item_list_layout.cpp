/*
 * Holds a layout's items in the order they were added: the layout owns and deletes them, and any
 * index outside the list gives null. The layout built on it places only the items that take room,
 * and sizes them from the widest of their least widths.
 */
#include "ui/item_list_layout.h"

#include <algorithm>

namespace korvane {

ItemListLayout::ItemListLayout(QWidget* parent) : QLayout(parent) {
    setContentsMargins(0, 0, 0, 0);
}

ItemListLayout::~ItemListLayout() {
    while (QLayoutItem* item = takeAt(0)) delete item;
}

void ItemListLayout::addItem(QLayoutItem* item) {
    items_.append(item);
    invalidate();
}

int ItemListLayout::count() const {
    return static_cast<int>(items_.size());
}

QLayoutItem* ItemListLayout::itemAt(int index) const {
    return index >= 0 && index < items_.size() ? items_.at(index) : nullptr;
}

QLayoutItem* ItemListLayout::takeAt(int index) {
    if (index < 0 || index >= items_.size()) return nullptr;
    QLayoutItem* item = items_.takeAt(index);
    // Removing an item changes what the layout must place, so its sizes are worked out again.
    invalidate();
    return item;
}

QList<QLayoutItem*> ItemListLayout::shownItems() const {
    QList<QLayoutItem*> shown;
    for (QLayoutItem* item : items_) {
        if (!item->isEmpty()) shown.append(item);
    }
    return shown;
}

int ItemListLayout::widestLeast() const {
    int widest = 0;
    // With no item taking room, the width stays 0.
    for (const QLayoutItem* item : shownItems()) widest = std::max(widest, item->minimumSize().width());
    return widest;
}

}  // namespace korvane
