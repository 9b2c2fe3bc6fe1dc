#include "ui/row_keys.h"

#include <QAbstractItemView>
#include <QKeyEvent>
#include <QPointer>
#include <QScrollArea>
#include <QScrollBar>

#include <utility>
#include <vector>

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
    // What of the list the user sees: its viewport, less what the widgets around it cut off
    // (a page scrolled within a window smaller than it).
    const QWidget* viewport = view->viewport();
    QRect sight = viewport->rect();
    for (const QWidget* at = viewport->parentWidget(); at; at = at->parentWidget()) {
        sight &= QRect(viewport->mapFrom(at, QPoint(0, 0)), at->size());
        if (at->isWindow()) break;
    }
    return whole(shape.x(), shape.width(), sight.x(), sight.width()) &&
           whole(shape.y(), shape.height(), sight.y(), sight.height());
}

bool showFirst(QAbstractItemView* view, const QModelIndex& row) {
    if (!view || !view->isVisible() || !row.isValid() || row.model() != view->model() || inView(view, row)) {
        return false;
    }
    // The scroll bars that may bring the row into sight: the list's own, then those of the
    // scrolling areas around it.
    std::vector<QScrollBar*> bars = {view->horizontalScrollBar(), view->verticalScrollBar()};
    std::vector<QScrollArea*> areas;
    for (QWidget* at = view->parentWidget(); at && !at->isWindow(); at = at->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(at); area && area->widget() && area->widget()->isAncestorOf(view)) {
            areas.push_back(area);
            bars.push_back(area->horizontalScrollBar());
            bars.push_back(area->verticalScrollBar());
        }
    }
    std::vector<int> before;
    for (const QScrollBar* bar : bars) before.push_back(bar->value());
    view->scrollTo(row);
    for (QScrollArea* area : areas) {
        const QRect shape = view->visualRect(row);
        const QPoint centre = view->viewport()->mapTo(area->widget(), shape.center());
        area->ensureVisible(centre.x(), centre.y(), shape.width() / 2, shape.height() / 2);
    }
    // Where nothing could move (a row wider than every room around it), the key is not
    // held back for good: it acts on the row as far as it shows.
    bool moved = false;
    for (std::size_t i = 0; i < bars.size(); ++i) moved = moved || bars[i]->value() != before[i];
    return moved || inView(view, row);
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
