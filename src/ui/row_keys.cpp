#include "ui/row_keys.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

#include <utility>

#include "ui/scroll_reveal.h"
#include "ui/scroll_room.h"

namespace korvane::RowKeys {

namespace {

constexpr char markName[] = "_korvaneActsOnRow";

// What a marked binding acts on: the mark is the binding's child.
class RowMark : public QObject {
public:
    RowMark(QObject* binding, QAbstractItemView* view, std::function<QModelIndex()> row)
        : QObject(binding), view_(view), row_(std::move(row)) {
        setObjectName(QLatin1String(markName));
    }

    std::optional<BoundRow> now() const {
        if (!view_) return std::nullopt;
        return BoundRow{view_.data(), row_ ? row_() : view_->currentIndex()};
    }

private:
    QPointer<QAbstractItemView> view_;
    std::function<QModelIndex()> row_;
};

}  // namespace

bool actsOnRow(const QKeyEvent* key) {
    // Whatever the modifiers: a button presses on Space and Select with Alt or Meta held
    // as well.
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Select:
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Menu:
            return true;
        default:
            return opensMenu(key);
    }
}

bool opensMenu(const QKeyEvent* key) {
    if (key->key() == Qt::Key_Menu) return true;
    return key->key() == Qt::Key_F10 && (key->modifiers() & ~Qt::KeypadModifier) == Qt::ShiftModifier;
}

bool inView(const QAbstractItemView* view, const QModelIndex& row) {
    const QRect shape = view->visualRect(row);
    // A row the view does not lay out (hidden, collapsed away) has nowhere to be shown.
    if (shape.isEmpty()) return true;
    return inSight(view->viewport(), shape);
}

bool showFirst(QAbstractItemView* view, const QModelIndex& row) {
    if (!view || !view->isVisible() || !row.isValid() || row.model() != view->model() || inView(view, row)) {
        return false;
    }
    return bring(view, row);
}

bool bring(QAbstractItemView* view, const QModelIndex& row) {
    if (!view || !row.isValid() || row.model() != view->model() || view->visualRect(row).isEmpty()) return false;
    QScrollBar* sideways = view->horizontalScrollBar();
    QScrollBar* upDown = view->verticalScrollBar();
    const QPoint before(sideways->value(), upDown->value());
    bool moved = false;
    // An area around the list that moves may take the row under a cover again.
    for (int round = 0; round < 3; ++round) {
        view->scrollTo(row);
        // Clear of a cover over the list: a row at a time, or the pixels it takes. A row
        // at the list's end goes on past it, into room the cover's stay gives the list.
        for (int step = 0; step < 256; ++step) {
            const CoverShift clear = shiftClearOfCovers(view->viewport(), view->visualRect(row));
            const int at = upDown->value();
            if (clear.shift == 0) break;
            const bool perPixel = view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel;
            const int wanted = at + (perPixel ? clear.shift : (clear.shift > 0 ? 1 : -1));
            if (clear.foot && wanted > upDown->maximum()) {
                ScrollRoom::grow(view, clear.foot, wanted - upDown->maximum());
            }
            upDown->setValue(wanted);
            if (upDown->value() == at) break;
        }
        if (!bringIntoSight(view->viewport(), view->visualRect(row), 0)) break;
        moved = true;
    }
    return moved || QPoint(sideways->value(), upDown->value()) != before;
}

void bind(QObject* binding, QAbstractItemView* view, std::function<QModelIndex()> row) {
    for (QObject* old : binding->findChildren<QObject*>(QLatin1String(markName), Qt::FindDirectChildrenOnly)) {
        delete old;
    }
    new RowMark(binding, view, std::move(row));
}

std::optional<BoundRow> boundRow(const QObject* binding) {
    const auto* mark =
        dynamic_cast<const RowMark*>(binding->findChild<QObject*>(QLatin1String(markName), Qt::FindDirectChildrenOnly));
    return mark ? mark->now() : std::nullopt;
}

bool leftOut(const BoundRow& bound) {
    return bound.view->isVisible() && (!bound.row.isValid() || bound.row.model() != bound.view->model());
}

}  // namespace korvane::RowKeys
