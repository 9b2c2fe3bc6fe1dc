#include "ui/row_keys.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>

#include <utility>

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

// Whether [start, start + length) stands whole in [from, from + room); what is longer than
// the room, where it fills it.
bool whole(int start, int length, int from, int room) {
    if (length >= room) return start <= from && start + length >= from + room;
    return start >= from && start + length <= from + room;
}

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
    const QRect sight = view->viewport()->rect();
    return whole(shape.x(), shape.width(), sight.x(), sight.width()) &&
           whole(shape.y(), shape.height(), sight.y(), sight.height());
}

bool showFirst(QAbstractItemView* view, const QModelIndex& row) {
    if (!view || !view->isVisible() || !row.isValid() || row.model() != view->model() || inView(view, row)) {
        return false;
    }
    view->scrollTo(row);
    return true;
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
