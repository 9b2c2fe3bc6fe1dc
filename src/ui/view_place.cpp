#include "ui/view_place.h"

#include <QAbstractScrollArea>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QVariant>

#include <algorithm>
#include <set>

namespace korvane {

namespace {

bool isTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

bool canTakeFocus(const QWidget* widget) {
    return isTabStop(widget) && widget->isEnabled() && widget->isVisible();
}

std::vector<QWidget*> stopsAmong(std::vector<QWidget*> widgets) {
    widgets.erase(
        std::remove_if(widgets.begin(), widgets.end(), [](const QWidget* child) { return !isTabStop(child); }),
        widgets.end());
    return widgets;
}

// The widget's descendants in the order its layouts show them: a layout's items in turn,
// each widget followed by its own. Children that no layout holds (a scrolling area's
// viewport and content) follow in the order they were made.
void collect(QWidget* widget, std::vector<QWidget*>& into, std::set<const QWidget*>& seen);

void collectLayout(QLayout* layout, std::vector<QWidget*>& into, std::set<const QWidget*>& seen) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget()) {
            if (seen.insert(child).second) {
                into.push_back(child);
                collect(child, into, seen);
            }
        } else if (QLayout* inner = item->layout()) {
            collectLayout(inner, into, seen);
        }
    }
}

void collect(QWidget* widget, std::vector<QWidget*>& into, std::set<const QWidget*>& seen) {
    if (QLayout* layout = widget->layout()) collectLayout(layout, into, seen);
    for (QObject* object : widget->children()) {
        auto* child = qobject_cast<QWidget*>(object);
        if (!child || child->isWindow() || !seen.insert(child).second) continue;
        into.push_back(child);
        collect(child, into, seen);
    }
}

std::vector<QWidget*> ordered(QWidget* widget) {
    std::vector<QWidget*> all;
    std::set<const QWidget*> seen;
    collect(widget, all, seen);
    return all;
}

QString segment(const QWidget* widget) {
    QString text = QString::fromLatin1(widget->metaObject()->className());
    text += QLatin1Char('#') + widget->objectName() + QLatin1Char('"') + widget->accessibleName() + QLatin1Char('"');
    QList<QByteArray> names = widget->dynamicPropertyNames();
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        if (name.startsWith("_q_")) continue;
        text += QLatin1Char('[') + QString::fromLatin1(name) + QLatin1Char('=') +
                widget->property(name.constData()).toString() + QLatin1Char(']');
    }
    return text;
}

// Which of the widgets that answer to the same description this one is.
int occurrenceOf(const QWidget* widget, const QString& identity, const std::vector<QWidget*>& all,
                 const QWidget* part) {
    int occurrence = 0;
    for (const QWidget* other : all) {
        if (other == widget) return occurrence;
        if (ViewPlace::identity(other, part) == identity) ++occurrence;
    }
    return occurrence;
}

QWidget* find(const QString& identity, int occurrence, const std::vector<QWidget*>& all, const QWidget* part) {
    QWidget* last = nullptr;
    int seen = 0;
    for (QWidget* widget : all) {
        if (ViewPlace::identity(widget, part) != identity) continue;
        if (seen++ == occurrence) return widget;
        last = widget;
    }
    return last;
}

// Brings the widget into view in every scrolling list of the part that holds it.
void showWithin(QWidget* widget, const QWidget* part) {
    for (QWidget* ancestor = widget->parentWidget(); ancestor && ancestor != part;
         ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor)) area->ensureWidgetVisible(widget, 0, 0);
    }
}

}  // namespace

QString ViewPlace::identity(const QWidget* widget, const QWidget* part) {
    QString text;
    for (const QWidget* at = widget; at && at != part; at = at->parentWidget()) {
        if (!text.isEmpty()) text += QLatin1Char('/');
        text += segment(at);
    }
    return text;
}

std::vector<QWidget*> ViewPlace::tabStops(QWidget* widget) {
    return stopsAmong(ordered(widget));
}

void ViewPlace::followLayout(QWidget* widget) {
    // The whole window: the chain around a part is in the order its widgets were made,
    // which is not always the order they are shown in.
    QWidget* window = widget->window();
    const std::vector<QWidget*> stops = tabStops(window);
    for (std::size_t i = 1; i < stops.size(); ++i) QWidget::setTabOrder(stops[i - 1], stops[i]);
}

ViewPlace ViewPlace::keep(QWidget* part) {
    ViewPlace place;
    place.part_ = part;
    const std::vector<QWidget*> all = ordered(part);
    for (QWidget* widget : all) {
        auto* area = qobject_cast<QAbstractScrollArea*>(widget);
        if (!area) continue;
        const int horizontal = area->horizontalScrollBar()->value();
        const int vertical = area->verticalScrollBar()->value();
        if (horizontal == 0 && vertical == 0) continue;
        const QString key = identity(area, part);
        place.scrolled_.push_back({key, occurrenceOf(area, key, all, part), horizontal, vertical});
    }
    QWidget* focus = part->window()->focusWidget();
    if (focus && part->isAncestorOf(focus)) {
        const QString key = identity(focus, part);
        const std::vector<QWidget*> stops = tabStops(part);
        const auto stop = std::find(stops.begin(), stops.end(), focus);
        place.focused_ =
            Focused{key, occurrenceOf(focus, key, all, part), static_cast<int>(std::distance(stops.begin(), stop))};
    }
    return place;
}

void ViewPlace::restore() {
    QWidget* part = part_;
    if (!part) return;
    const std::vector<QWidget*> all = ordered(part);
    const std::vector<QWidget*> stops = stopsAmong(all);
    followLayout(part);

    if (!scrolled_.empty()) {
        // The lists take their sizes now, not at the next turn of the event loop, so a
        // position far down is not cut back to what an empty list can show.
        if (QLayout* layout = part->layout()) layout->activate();
        for (const Scrolled& old : scrolled_) {
            auto* area = qobject_cast<QAbstractScrollArea*>(find(old.identity, old.occurrence, all, part));
            if (!area) continue;
            if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget()) {
                if (QLayout* inner = scroll->widget()->layout()) inner->activate();
            }
            area->horizontalScrollBar()->setValue(old.horizontal);
            area->verticalScrollBar()->setValue(old.vertical);
        }
    }

    if (!focused_) return;
    QWidget* target = find(focused_->identity, focused_->occurrence, all, part);
    if (target && !canTakeFocus(target)) {
        // The same control, now disabled or hidden: the next one that takes the focus, so
        // the user goes on from where they were.
        const auto at = std::find(stops.begin(), stops.end(), target);
        QWidget* next = nullptr;
        for (auto it = at == stops.end() ? stops.end() : at + 1; it != stops.end() && !next; ++it) {
            if (canTakeFocus(*it)) next = *it;
        }
        for (auto it = at; it != stops.begin() && !next;) {
            --it;
            if (canTakeFocus(*it)) next = *it;
        }
        target = next;
    } else if (!target) {
        // Gone: the control now at its place among the part's stops.
        const int count = static_cast<int>(stops.size());
        for (int i = std::min(focused_->stop, count - 1); i >= 0 && !target; --i) {
            if (canTakeFocus(stops[static_cast<std::size_t>(i)])) target = stops[static_cast<std::size_t>(i)];
        }
    }
    if (!target) {
        // Nothing in the part takes the focus now: the first control after it, so Tab goes
        // on from where the user was rather than from the window's start.
        bool after = false;
        for (QWidget* at : ordered(part->window())) {
            if (at == part) {
                after = true;
            } else if (after && !part->isAncestorOf(at) && canTakeFocus(at)) {
                at->setFocus(Qt::OtherFocusReason);
                return;
            }
        }
        return;
    }
    target->setFocus(Qt::OtherFocusReason);
    showWithin(target, part);
}

}  // namespace korvane
