#include "ui/row_keys.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollBar>

#include <utility>

#include "ui/scroll_reveal.h"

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
    if ((key->modifiers() & ~(Qt::KeypadModifier | Qt::ShiftModifier | Qt::ControlModifier)) != Qt::NoModifier) {
        return false;
    }
    switch (key->key()) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Space:
        case Qt::Key_Delete:
        case Qt::Key_Backspace:
        case Qt::Key_Menu:
            return true;
        default:
            return false;
    }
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
        // Clear of a cover over the list: a row at a time, or the pixels it takes.
        for (int step = 0; step < 256; ++step) {
            const int shift = shiftClearOfCovers(view->viewport(), view->visualRect(row));
            const int at = upDown->value();
            if (shift == 0) break;
            const bool perPixel = view->verticalScrollMode() == QAbstractItemView::ScrollPerPixel;
            upDown->setValue(at + (perPixel ? shift : (shift > 0 ? 1 : -1)));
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

}  // namespace korvane::RowKeys
