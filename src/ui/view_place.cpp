#include "ui/view_place.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QApplication>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>
#include <QSplitter>
#include <QStackedLayout>
#include <QVariant>

#include <algorithm>
#include <set>
#include <unordered_map>

namespace korvane {

namespace {

// The toolkit's own marks: their names start with "_", so they say nothing of what a
// widget stands for.
constexpr char cancelMark[] = "_korvaneCancel";
// What a part gives the focus back to once it can take it: a control's identity and occurrence.
constexpr char returnToMark[] = "_korvaneReturnTo";
constexpr char returnToAtMark[] = "_korvaneReturnToAt";
constexpr char holdingMark[] = "_korvaneHoldsFocus";

bool isTabStop(const QWidget* widget) {
    return (widget->focusPolicy() & Qt::TabFocus) && !widget->focusProxy();
}

bool canTakeFocus(const QWidget* widget) {
    return isTabStop(widget) && widget->isEnabled() && widget->isVisible();
}

// Whether a widget can keep the focus for its item while no control of it can.
bool canHold(const QWidget* widget) {
    return widget->isEnabled() && widget->isVisible() && !widget->focusProxy();
}

std::vector<QWidget*> stopsAmong(std::vector<QWidget*> widgets) {
    widgets.erase(
        std::remove_if(widgets.begin(), widgets.end(), [](const QWidget* child) { return !isTabStop(child); }),
        widgets.end());
    return widgets;
}

// The widget's descendants in the order its layouts show them: a layout's items in turn,
// each widget followed by its own; a splitter's widgets in the order it shows them.
// Children that nothing lays out (a scrolling area's viewport and content) follow in the
// order they were made.
void collect(QWidget* widget, std::vector<QWidget*>& into, std::set<const QWidget*>& seen);

void add(QWidget* child, std::vector<QWidget*>& into, std::set<const QWidget*>& seen) {
    if (!child || child->isWindow() || !seen.insert(child).second) return;
    into.push_back(child);
    collect(child, into, seen);
}

void collectLayout(QLayout* layout, std::vector<QWidget*>& into, std::set<const QWidget*>& seen) {
    for (int i = 0; i < layout->count(); ++i) {
        QLayoutItem* item = layout->itemAt(i);
        if (QWidget* child = item->widget()) {
            add(child, into, seen);
        } else if (QLayout* inner = item->layout()) {
            collectLayout(inner, into, seen);
        }
    }
}

void collect(QWidget* widget, std::vector<QWidget*>& into, std::set<const QWidget*>& seen) {
    if (QLayout* layout = widget->layout()) collectLayout(layout, into, seen);
    if (auto* splitter = qobject_cast<QSplitter*>(widget)) {
        for (int i = 0; i < splitter->count(); ++i) add(splitter->widget(i), into, seen);
    }
    for (QObject* object : widget->children()) add(qobject_cast<QWidget*>(object), into, seen);
}

std::vector<QWidget*> ordered(QWidget* widget) {
    std::vector<QWidget*> all;
    std::set<const QWidget*> seen;
    collect(widget, all, seen);
    return all;
}

QString segment(const QWidget* widget, bool named = true) {
    QString text = QString::fromLatin1(widget->metaObject()->className());
    text += QLatin1Char('#') + widget->objectName() + QLatin1Char('"') +
            (named ? widget->accessibleName() : QString()) + QLatin1Char('"');
    QList<QByteArray> names = widget->dynamicPropertyNames();
    std::sort(names.begin(), names.end());
    for (const QByteArray& name : names) {
        if (name.startsWith('_')) continue;
        text += QLatin1Char('[') + QString::fromLatin1(name) + QLatin1Char('=') +
                widget->property(name.constData()).toString() + QLatin1Char(']');
    }
    return text;
}

// What a widget stands for, leaving out its own accessible name: a control may name what
// it shows (a line of figures that change every second) and still stand for the same thing.
QString unnamedIdentity(const QWidget* widget, const QWidget* part) {
    QString text = segment(widget, false);
    if (widget->parentWidget() && widget->parentWidget() != part)
        text += QLatin1Char('/') + ViewPlace::identity(widget->parentWidget(), part);
    return text;
}

// The one widget among them of that description, if only one answers to it.
QWidget* onlyUnnamed(const std::vector<QWidget*>& widgets, const QString& identity, const QWidget* part) {
    QWidget* found = nullptr;
    for (QWidget* widget : widgets) {
        if (unnamedIdentity(widget, part) != identity) continue;
        if (found) return nullptr;
        found = widget;
    }
    return found;
}

// The part's widgets in layout order, each with what it stands for.
struct Walk {
    std::vector<QWidget*> all;
    std::vector<QString> identities;

    explicit Walk(QWidget* part) : all(ordered(part)) {
        identities.reserve(all.size());
        for (const QWidget* widget : all) identities.push_back(ViewPlace::identity(widget, part));
    }

    std::optional<std::size_t> indexOf(const QWidget* widget) const {
        const auto at = std::find(all.begin(), all.end(), widget);
        if (at == all.end()) return std::nullopt;
        return static_cast<std::size_t>(std::distance(all.begin(), at));
    }

    // Which of the widgets that answer to the same description the one at `index` is.
    int occurrenceAt(std::size_t index) const {
        return static_cast<int>(
            std::count(identities.begin(), identities.begin() + static_cast<std::ptrdiff_t>(index), identities[index]));
    }

    // The widget of that description at that place among them, else the last of them.
    QWidget* find(const QString& identity, int occurrence) const {
        QWidget* last = nullptr;
        int seen = 0;
        for (std::size_t i = 0; i < all.size(); ++i) {
            if (identities[i] != identity) continue;
            if (seen++ == occurrence) return all[i];
            last = all[i];
        }
        return last;
    }
};

// Brings the widget into view in every scrolling list between it and `outer`.
void showWithin(QWidget* widget, const QWidget* outer) {
    for (QWidget* ancestor = widget->parentWidget(); ancestor && ancestor != outer;
         ancestor = ancestor->parentWidget()) {
        if (auto* area = qobject_cast<QScrollArea*>(ancestor)) area->ensureWidgetVisible(widget, 0, 0);
    }
}

// Holds the keyboard focus on a widget that is no control, in place of a control of its
// item that can't take it now: keys do nothing there, and Tab and Shift+Tab go on from
// that control's place in the layout while it stands there, else from the widget's. The
// control takes the focus back once it can.
class Parked final : public QObject {
public:
    explicit Parked(QWidget* holder) : QObject(holder), holder_(holder) { holder->installEventFilter(this); }

    static Parked* of(const QWidget* holder) {
        Parked* parked = nullptr;
        for (QObject* child : holder->children()) {
            if (auto* found = dynamic_cast<Parked*>(child)) parked = found;
        }
        return parked;
    }

    // `following` and `preceding` (see neighbours()), when given, are where Tab and
    // Shift+Tab go on from a control that went away with its item.
    static void on(QWidget* holder, QWidget* awaited, std::vector<QString> following = {},
                   std::vector<QString> preceding = {}) {
        Parked* parked = of(holder);
        if (!parked) parked = new Parked(holder);
        if (awaited) parked->await(awaited);
        parked->following_ = std::move(following);
        parked->preceding_ = std::move(preceding);
        holder->setFocus(Qt::OtherFocusReason);
    }

    const std::vector<QString>& following() const { return following_; }
    const std::vector<QString>& preceding() const { return preceding_; }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == holder_) {
            if (event->type() == QEvent::KeyPress) return tab(*static_cast<QKeyEvent*>(event));
            if (event->type() == QEvent::FocusOut) {
                const Qt::FocusReason reason = static_cast<QFocusEvent*>(event)->reason();
                // Only the window going to the background leaves the focus where it is.
                if (reason != Qt::ActiveWindowFocusReason && reason != Qt::PopupFocusReason) end();
            }
        } else if (watched == awaited_ && (event->type() == QEvent::EnabledChange || event->type() == QEvent::Show)) {
            // After the change is done, not in the middle of it.
            QMetaObject::invokeMethod(this, &Parked::giveBack, Qt::QueuedConnection);
        }
        return false;
    }

private:
    void await(QWidget* control) {
        if (awaited_) awaited_->removeEventFilter(this);
        awaited_ = control;
        if (control) control->installEventFilter(this);
    }

    void giveBack() {
        if (!holder_ || !awaited_ || holder_->window()->focusWidget() != holder_) return;
        if (canTakeFocus(awaited_)) awaited_->setFocus(Qt::OtherFocusReason);
    }

    void end() {
        if (holder_) holder_->removeEventFilter(this);
        await(nullptr);
        setParent(nullptr);
        deleteLater();
    }

    bool tab(const QKeyEvent& key) {
        if (key.modifiers() & (Qt::ControlModifier | Qt::AltModifier)) return false;
        const bool back =
            key.key() == Qt::Key_Backtab || (key.key() == Qt::Key_Tab && (key.modifiers() & Qt::ShiftModifier));
        if (!back && key.key() != Qt::Key_Tab) return false;
        QWidget* window = holder_->window();
        const std::vector<QWidget*> all = ordered(window);
        // Hidden with the page around it, the control has no place among those shown.
        const bool placed = awaited_ && awaited_->parentWidget() && awaited_->parentWidget()->isVisible();
        auto at = placed ? std::find(all.begin(), all.end(), awaited_.data()) : all.end();
        if (at == all.end()) {
            // The control went with its item: on from where it stood, not from the holder's
            // start, so a list whose first rows keep going does not hold Tab inside it. Once
            // what stood around it has changed places (a list re-sorted), that place is no
            // more, and Tab goes on from the holder's.
            QWidget* next = firstThere(following_, all, window);
            QWidget* previous = firstThere(preceding_, all, window);
            const auto before = [&all](const QWidget* one, const QWidget* other) {
                return std::find(all.begin(), all.end(), one) < std::find(all.begin(), all.end(), other);
            };
            QWidget* neighbour = back ? previous : next;
            if (neighbour && (!next || !previous || before(previous, next))) {
                neighbour->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
                showWithin(neighbour, window);
                return true;
            }
        }
        if (at == all.end()) at = std::find(all.begin(), all.end(), holder_.data());
        const auto count = static_cast<std::ptrdiff_t>(all.size());
        const std::ptrdiff_t from = at == all.end() ? (back ? count : -1) : std::distance(all.begin(), at);
        for (std::ptrdiff_t step = 1; step <= count; ++step) {
            const std::ptrdiff_t i = ((back ? from - step : from + step) % count + count) % count;
            QWidget* candidate = all[static_cast<std::size_t>(i)];
            if (!canTakeFocus(candidate)) continue;
            candidate->setFocus(back ? Qt::BacktabFocusReason : Qt::TabFocusReason);
            showWithin(candidate, window);
            return true;
        }
        return false;
    }

    // The first of the widgets so described that can take the focus now.
    static QWidget* firstThere(const std::vector<QString>& identities, const std::vector<QWidget*>& all,
                               const QWidget* window) {
        if (identities.empty()) return nullptr;
        std::unordered_map<QString, QWidget*> byIdentity;
        for (QWidget* widget : all) {
            if (canTakeFocus(widget)) byIdentity.emplace(ViewPlace::identity(widget, window), widget);
        }
        for (const QString& identity : identities) {
            if (const auto found = byIdentity.find(identity); found != byIdentity.end()) return found->second;
        }
        return nullptr;
    }

    QPointer<QWidget> holder_;
    QPointer<QWidget> awaited_;
    std::vector<QString> following_;
    std::vector<QString> preceding_;
};

// Gives the focus, after a change Qt hands it on by itself, to where it belongs.
//
// A stacked widget that shows another page while the focus is on the page it hides hands
// the focus to the new page's first control, one that may act or lead elsewhere at the
// next key. The focus goes instead to the first control of the new page that starts
// nothing (a field, a list, a picker), else stays with the stacked widget, and goes back
// to the control it left should that page show again.
//
// In a window in the background (while a confirmation asks), Qt moves the focus on from a
// control disabled or hidden there without a word; the move is mended as the window comes
// back, before any key reaches it.
class FocusKeeper final : public QObject {
public:
    using QObject::QObject;

    // The nearest widget around the control that can hold the focus for it; never the
    // window as a whole (the window, or a view that fills it), but the page it shows,
    // where it shows pages.
    static QWidget* holderOf(QWidget* control) {
        QWidget* holder = control->parentWidget();
        while (holder && !holder->isWindow() && !canHold(holder)) holder = holder->parentWidget();
        if (holder && fillsWindow(holder)) {
            for (QWidget* pages : ordered(holder)) {
                if (canHold(pages) && shownPage(pages)) return pages;
            }
        }
        return holder && canHold(holder) ? holder : nullptr;
    }

    static void settle(QWidget* holder, QWidget* left) {
        if (QWidget* page = shownPage(holder)) {
            for (QWidget* control : ordered(page)) {
                if (canTakeFocus(control) && !qobject_cast<QAbstractButton*>(control)) {
                    control->setFocus(Qt::OtherFocusReason);
                    showWithin(control, holder->window());
                    return;
                }
            }
        }
        Parked::on(holder, left);
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!watched->isWidgetType()) return false;
        auto* widget = static_cast<QWidget*>(watched);
        switch (event->type()) {
            case QEvent::Hide:
                // A window minimized, or taken off the screen by the desktop, hides its
                // pages as the screen sees them; the stack keeps showing the same one.
                if (!event->spontaneous()) pageHidden(widget);
                break;
            case QEvent::WindowDeactivate:
                if (widget->isWindow()) {
                    // Windows gone are forgotten.
                    std::erase_if(left_, [widget](const auto& entry) { return !entry.first || entry.first == widget; });
                    left_.emplace_back(widget, widget->focusWidget());
                }
                break;
            case QEvent::WindowActivate:
                if (widget->isWindow()) windowBack(widget);
                break;
            default:
                break;
        }
        return false;
    }

private:
    static bool fillsWindow(const QWidget* widget) {
        const QWidget* window = widget->window();
        return widget == window || QRect(widget->mapTo(window, QPoint(0, 0)), widget->size()) == window->rect();
    }

    static QWidget* shownPage(const QWidget* pages) {
        auto* stack = qobject_cast<QStackedLayout*>(pages->layout());
        return stack ? stack->currentWidget() : nullptr;
    }

    void pageHidden(QWidget* page) {
        QWidget* holder = page->parentWidget();
        auto* stack = holder ? qobject_cast<QStackedLayout*>(holder->layout()) : nullptr;
        if (!stack || page->isWindow() || stack->indexOf(page) < 0) return;
        // Only the stack itself hiding its page: a whole window going away (the popover closed)
        // hides every page too, and would leave one waiting connection behind each time.
        if (!holder->isVisible()) return;
        QWidget* focus = page->window()->focusWidget();
        if (!focus || (focus != page && !page->isAncestorOf(focus))) return;
        // Once the stack has shown the new page and put the focus there.
        connect(
            stack, &QStackedLayout::currentChanged, this,
            [left = QPointer<QWidget>(focus), from = QPointer<QWidget>(holder), gone = QPointer<QWidget>(page)](int) {
                if (!from || !left || !gone || gone->isVisible() || !canHold(from)) return;
                QWidget* now = from->window()->focusWidget();
                if (now && now != from && !from->isAncestorOf(now)) return;
                settle(from, left);
            },
            Qt::SingleShotConnection);
    }

    void windowBack(QWidget* window) {
        const auto found =
            std::find_if(left_.begin(), left_.end(), [window](const auto& entry) { return entry.first == window; });
        if (found == left_.end()) return;
        const QPointer<QWidget> left = found->second;
        left_.erase(found);
        if (!left || left->window() != window || window->focusWidget() == left) return;
        if (left->isEnabled() && left->isVisible()) return;
        if (QWidget* holder = holderOf(left)) settle(holder, left);
    }

    // Each window in the background, with the widget that held its focus as it went there.
    std::vector<std::pair<QPointer<QWidget>, QPointer<QWidget>>> left_;
};

// What the Tab stops of the window after (or before) the widget stand for, nearest first.
std::vector<QString> neighbours(QWidget* widget, bool after) {
    constexpr std::size_t most = 16;
    QWidget* window = widget->window();
    const std::vector<QWidget*> all = ordered(window);
    std::vector<QString> found;
    const auto at = std::find(all.begin(), all.end(), widget);
    if (at == all.end()) return found;
    const auto take = [&](QWidget* stop) {
        if (isTabStop(stop)) found.push_back(ViewPlace::identity(stop, window));
        return found.size() == most;
    };
    if (after) {
        for (auto it = at + 1; it != all.end() && !take(*it); ++it) {
        }
    } else {
        for (auto it = at; it != all.begin() && !take(*--it);) {
        }
    }
    return found;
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

bool ViewPlace::identifies(const QWidget* widget) {
    const QList<QByteArray> names = widget->dynamicPropertyNames();
    return std::any_of(names.begin(), names.end(), [](const QByteArray& name) { return !name.startsWith('_'); });
}

void ViewPlace::holdOn(QWidget* holder) {
    Parked::on(holder, nullptr);
    showWithin(holder, holder->window());
}

void ViewPlace::markCancel(QWidget* cancel) {
    cancel->setProperty(cancelMark, true);
}

bool ViewPlace::isCancel(const QWidget* widget) {
    return widget->property(cancelMark).toBool();
}

void ViewPlace::holdFocusInPlace() {
    if (!qApp || qApp->property(holdingMark).toBool()) return;
    qApp->setProperty(holdingMark, true);
    qApp->installEventFilter(new FocusKeeper(qApp));
    QObject::connect(qApp, &QApplication::focusChanged, qApp, [](QWidget* old, QWidget* now) {
        // Only the moves Qt makes itself to the next control, away from one disabled or
        // hidden in place inside a window that stays (a widget going away, or a rebuilt
        // part, takes the focus off first). At once, before the next key press: the user
        // may have pressed twice before the window caught up.
        if (!old || !now || old->isWindow() || (old->isEnabled() && old->isVisible())) return;
        QWidget* window = old->window();
        if (!window->isVisible() || now->window() != window) return;
        if (QWidget* holder = FocusKeeper::holderOf(old)) FocusKeeper::settle(holder, old);
    });
}

ViewPlace ViewPlace::keep(QWidget* part) {
    ViewPlace place;
    place.part_ = part;
    const Walk walk(part);
    for (std::size_t i = 0; i < walk.all.size(); ++i) {
        auto* area = qobject_cast<QAbstractScrollArea*>(walk.all[i]);
        if (!area) continue;
        const int horizontal = area->horizontalScrollBar()->value();
        const int vertical = area->verticalScrollBar()->value();
        if (horizontal == 0 && vertical == 0) continue;
        place.scrolled_.push_back({{walk.identities[i], walk.occurrenceAt(i), walk.all[i]}, horizontal, vertical});
    }
    QWidget* focus = part->window()->focusWidget();
    if (!focus || (focus != part && !part->isAncestorOf(focus))) return place;
    const auto keyOf = [&](const QWidget* widget) -> std::optional<Key> {
        const auto index = walk.indexOf(widget);
        if (!index) return std::nullopt;
        return Key{walk.identities[*index], walk.occurrenceAt(*index), walk.all[*index]};
    };
    Focused focused;
    focused.onPart = focus == part;
    if (!focused.onPart) {
        const auto key = keyOf(focus);
        if (!key) return place;
        focused.key = *key;
        const QString unnamed = unnamedIdentity(focus, part);
        if (onlyUnnamed(walk.all, unnamed, part) == focus) focused.unnamed = unnamed;
    }
    focused.parked = !isTabStop(focus);
    focused.wasCancel = isCancel(focus);
    if (!focused.parked) {
        focused.following = neighbours(focus, true);
        focused.preceding = neighbours(focus, false);
    } else if (const Parked* parked = Parked::of(focus)) {
        focused.following = parked->following();
        focused.preceding = parked->preceding();
    }
    QWidget* item = part;
    if (!focused.onPart) {
        for (QWidget* around = focus->parentWidget(); around && around != part; around = around->parentWidget()) {
            const auto key = keyOf(around);
            if (!key) continue;
            focused.around.push_back(*key);
            if (item == part && identifies(around)) {
                item = around;
                focused.item = key;
            }
        }
    }
    for (std::size_t i = 0; i < walk.all.size(); ++i) {
        if (isCancel(walk.all[i]) && item->isAncestorOf(walk.all[i])) focused.itemCancels.push_back(walk.identities[i]);
    }
    place.focused_ = std::move(focused);
    return place;
}

void ViewPlace::restore() {
    QWidget* part = part_;
    if (!part) return;
    const Walk walk(part);
    followLayout(part);

    if (!scrolled_.empty()) {
        // The lists take their sizes now, not at the next turn of the event loop, so a
        // position far down is not cut back to what an empty list can show.
        if (QLayout* layout = part->layout()) layout->activate();
        for (const Scrolled& old : scrolled_) {
            auto* area = qobject_cast<QAbstractScrollArea*>(walk.find(old.key.identity, old.key.occurrence));
            if (!area) continue;
            if (auto* scroll = qobject_cast<QScrollArea*>(area); scroll && scroll->widget()) {
                if (QLayout* inner = scroll->widget()->layout()) inner->activate();
            }
            area->horizontalScrollBar()->setValue(old.horizontal);
            area->verticalScrollBar()->setValue(old.vertical);
        }
    }

    if (!focused_) return;
    const Focused& was = *focused_;
    const auto find = [&](const Key& key) -> QWidget* {
        if (QWidget* found = walk.find(key.identity, key.occurrence)) return found;
        // Moved elsewhere in the part, not made anew.
        QWidget* same = key.widget;
        return same && same->isVisible() && walk.indexOf(same) ? same : nullptr;
    };
    QWidget* control = was.onPart ? part : find(was.key);
    // A control that only renamed itself, the one of its kind before and after, is the same.
    if (!control && was.unnamed) control = onlyUnnamed(walk.all, *was.unnamed, part);
    QWidget* item = was.item ? find(*was.item) : part;

    const auto focus = [&](QWidget* target) {
        target->setFocus(Qt::OtherFocusReason);
        showWithin(target, part);
    };
    const auto remember = [&](const std::optional<Key>& key) {
        part->setProperty(returnToMark, key ? QVariant(key->identity) : QVariant());
        part->setProperty(returnToAtMark, key ? QVariant(key->occurrence) : QVariant());
    };
    // The control the part waits to give the focus back to, when it can take it now.
    const auto awaited = [&]() -> QWidget* {
        const QVariant identity = part->property(returnToMark);
        if (!identity.isValid()) return nullptr;
        QWidget* back = walk.find(identity.toString(), part->property(returnToAtMark).toInt());
        return back && canTakeFocus(back) ? back : nullptr;
    };
    // The nearest widget from `from` outwards inside the part that can hold the focus, for
    // the control when it is still there. An item holds it as itself: Tab goes on into its
    // own controls and Shift+Tab to what stands before it, wherever it stands now (a list
    // re-sorts). Anything else holds it for the place the control stood in.
    const auto hold = [&](QWidget* holder, QWidget* awaiting) {
        const bool asItself = identifies(holder);
        Parked::on(holder, awaiting, asItself ? std::vector<QString>() : was.following,
                   asItself ? std::vector<QString>() : was.preceding);
    };
    const auto park = [&](QWidget* from) {
        while (from && from != part && !canHold(from)) from = from->parentWidget();
        if (from && canHold(from)) hold(from, was.onPart ? nullptr : control);
    };
    // The item's Cancel that can take the focus: one that was not there before first.
    const auto cancelOf = [&](bool onlyNew) -> QWidget* {
        QWidget* found = nullptr;
        for (std::size_t i = 0; i < walk.all.size(); ++i) {
            QWidget* widget = walk.all[i];
            if (!isCancel(widget) || !canTakeFocus(widget) || !item->isAncestorOf(widget)) continue;
            const bool isNew =
                std::find(was.itemCancels.begin(), was.itemCancels.end(), walk.identities[i]) == was.itemCancels.end();
            if (isNew) return widget;
            if (!onlyNew && !found) found = widget;
        }
        return found;
    };
    const auto isNewCancel = [&](const QWidget* cancel) {
        return std::find(was.itemCancels.begin(), was.itemCancels.end(), identity(cancel, part)) ==
               was.itemCancels.end();
    };

    if (was.parked) {
        // Held for its item: the control it waits for, once it can take the focus.
        if (QWidget* back = awaited()) {
            remember(std::nullopt);
            focus(back);
            return;
        }
        if (control && canHold(control)) {
            hold(control, nullptr);
            return;
        }
    } else if (control && canTakeFocus(control)) {
        // The same control; but a confirmation it opened in its item takes the focus first.
        if (QWidget* cancel = item ? cancelOf(true) : nullptr) {
            remember(was.key);
            focus(cancel);
            return;
        }
        focus(control);
        return;
    } else if (item) {
        // The control is gone or can't take the focus, and its item is still there.
        if (!was.wasCancel) {
            if (QWidget* cancel = cancelOf(false)) {
                if (isNewCancel(cancel)) remember(was.key);
                focus(cancel);
                return;
            }
        }
        if (was.wasCancel || !was.itemCancels.empty()) {
            // The confirmation ended: back to the control that opened it.
            if (QWidget* back = awaited()) {
                remember(std::nullopt);
                focus(back);
                return;
            }
        } else {
            remember(was.key);
        }
        park(item);
        return;
    } else {
        remember(was.key);
    }
    // The item is gone: the nearest widget that was around it and still is.
    for (const Key& key : was.around) {
        if (QWidget* container = find(key)) {
            park(container);
            return;
        }
    }
    park(part);
}

}  // namespace korvane
