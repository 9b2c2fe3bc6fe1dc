#pragma once

// The keys that act on a row of a list or table, and whether that row is where the user
// can see it. KeyboardFocus holds every such key to one rule: it acts only on a row whole
// in sight, judged when the key comes by where the row is (see scroll_reveal.h). A row out
// of sight (the wheel, the scroll bar or the program took it away, an update moved it, a
// toast lies over it, even one sliding away, the page around the list scrolled) is first
// brought into sight, and that key does nothing else. A row at the list's end under a
// toast comes clear of it too: the list scrolls on past its end while the toast is there.
//
// The view's own keys act on its current row. A shortcut, or a button, that acts on a row
// of a view is marked as such by its page (KeyboardFocus::setActsOnRow): the kit cannot
// tell by itself which row a command reaches. Its shortcut, and its button pressed from the
// keyboard, wait for that row as the view's keys do; while the view is shown without the
// row (a filter took it out), they do nothing.

#include <QModelIndex>

#include <functional>
#include <optional>

class QAbstractItemView;
class QKeyEvent;
class QObject;

namespace korvane::RowKeys {

// Return, Enter, Space, Select, Delete, Backspace and the menu key (see opensMenu),
// whatever the modifiers: what a list does with its current row (open it, tick it, drop
// it, its menu), and what presses a button. The arrows, Page Up and Down, Home and End move
// the current row, and the view scrolls it into view itself.
bool actsOnRow(const QKeyEvent* key);

// The keys that ask for the menu of the focused control or of the row it stands in: the
// menu key, whatever the modifiers, and Shift+F10 for a keyboard that has none.
bool opensMenu(const QKeyEvent* key);

// Whether the row stands whole in sight: inside the view's viewport and every widget
// around it, under nothing drawn over it; a row longer than the room in a direction, where
// it fills the room, a row wider than it from its leading edge. A row cut at an edge
// counts as out of sight, as a control does: the key would act on what the user reads only
// in part.
bool inView(const QAbstractItemView* view, const QModelIndex& row);

// Scrolls the row whole into sight through the view and every scrolling area around it
// when it is out of sight, shown and valid; whether anything moved. Where nothing could
// move, the row is as much in sight as it can be.
// A row under a cover at the view's foot scrolls on past the view's end (ScrollRoom).
bool showFirst(QAbstractItemView* view, const QModelIndex& row);

// Scrolls the row whole into sight, whatever it was; whether anything moved.
bool bring(QAbstractItemView* view, const QModelIndex& row);

// Marks `binding` as acting on the row `row` gives of `view` (its current row when none).
void bind(QObject* binding, QAbstractItemView* view, std::function<QModelIndex()> row);

// The view and row a marked binding acts on now, if it is marked and its view still lives.
struct BoundRow {
    QAbstractItemView* view = nullptr;
    QModelIndex row;
};
std::optional<BoundRow> boundRow(const QObject* binding);

// Whether the view is shown without the row its command would act on: there is none, or
// the list no longer holds it (a filter took it out). The command then acts on nothing.
bool leftOut(const BoundRow& bound);

}  // namespace korvane::RowKeys
