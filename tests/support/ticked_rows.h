#pragma once

// A list of rows with a tick each, as the pages that pick files show them: ten files, the
// view's current row the `current`th.

#include <QListView>
#include <QStandardItemModel>

namespace korvane::test {

inline QStandardItemModel* tickedRows(QListView* view, int current) {
    auto* rows = new QStandardItemModel(10, 1, view);
    for (int row = 0; row < 10; ++row) {
        auto* item = new QStandardItem(QStringLiteral("setup-%1.zip").arg(row));
        item->setCheckable(true);
        rows->setItem(row, item);
    }
    view->setModel(rows);
    view->setCurrentIndex(rows->index(current, 0));
    return rows;
}

}  // namespace korvane::test
