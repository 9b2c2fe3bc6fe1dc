#pragma once

// The keys that act on a row of a list or table, and whether that row is where the user
// can see it. KeyboardFocus holds every such key to one rule: it acts only on a row in
// view. A row out of view (the wheel or the scroll bar took it away, a sort moved it) is
// first brought into view, and that key does nothing else.
//
// The view's own keys act on its current row. A shortcut, or a button's shortcut, that acts
// on a row of a view is marked as such by its page (KeyboardFocus::setActsOnRow): the kit
// cannot tell by itself which row a command reaches.

#include <QModelIndex>

#include <functional>
#include <optional>

class QAbstractItemView;
class QKeyEvent;
class QObject;

namespace korvane::RowKeys {

// Return, Enter, Space, Delete, Backspace and the menu key, alone or with Shift or Ctrl:
// what a list does with its current row (open it, tick it, drop it, its menu). The arrows,
// Page Up and Down, Home and End move the current row, and the view scrolls it into view
// itself.
bool actsOnRow(const QKeyEvent* key);

// Whether the row stands whole inside the view's viewport; a row longer than the viewport
// in a direction, where it fills it. A row cut at the edge counts as out of view, as a
// control does: the key would act on what the user reads only in part.
bool inView(const QAbstractItemView* view, const QModelIndex& row);

// Scrolls the row into view when it is out of it, shown and valid; whether it did.
bool showFirst(QAbstractItemView* view, const QModelIndex& row);

// Marks `binding` as acting on the row `row` gives of `view` (its current row when none).
void bind(QObject* binding, QAbstractItemView* view, std::function<QModelIndex()> row);

// The view and row a marked binding acts on now, if it is marked and its view still lives.
struct BoundRow {
    QAbstractItemView* view = nullptr;
    QModelIndex row;
};
std::optional<BoundRow> boundRow(const QObject* binding);

}  // namespace korvane::RowKeys
