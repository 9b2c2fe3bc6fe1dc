#include "reach_check.h"

#include <QAbstractButton>
#include <QAbstractItemView>
#include <QFocusFrame>
#include <QLabel>
#include <QLayout>
#include <QMargins>
#include <QProgressBar>
#include <QRegularExpression>
#include <QScrollArea>
#include <QScrollBar>
#include <QStackedLayout>

#include <algorithm>
#include <set>
#include <vector>

#include "spacemap/path_bar_view.h"
#include "ui/bottom_bar.h"
#include "ui/text_label.h"
#include "ui/trash_bar.h"

namespace korvane::shots {

namespace {

// More lines than this for one picture only repeat what its first ones say.
constexpr int mostCutsNamed = 8;

bool isCommandBar(const QWidget* widget) {
    return qobject_cast<const BottomBar*>(widget) || qobject_cast<const TrashBar*>(widget) ||
           qobject_cast<const PathBarView*>(widget);
}

QString className(const QObject* object) {
    QString name = QString::fromLatin1(object->metaObject()->className());
    name.remove(QStringLiteral("korvane::"));
    return name;
}

QString shortened(QString text) {
    text = text.simplified();
    text.remove(QRegularExpression(QStringLiteral("<[^>]*>")));
    text.replace(QStringLiteral("&&"), QStringLiteral("\x01"));
    text.remove(QLatin1Char('&'));
    text.replace(QLatin1Char('\x01'), QLatin1Char('&'));
    return text.size() > 40 ? text.left(39) + QChar(0x2026) : text;
}

QString shownText(const QWidget* widget) {
    if (const auto* label = qobject_cast<const TextLabel*>(widget)) return shortened(label->fullText());
    if (const auto* label = qobject_cast<const QLabel*>(widget)) return shortened(label->text());
    if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) return shortened(button->text());
    return {};
}

QString describe(const QWidget* widget) {
    QString text = className(widget);
    if (!widget->objectName().isEmpty()) text += QLatin1Char('#') + widget->objectName();
    const QString words = shownText(widget);
    if (!words.isEmpty()) text += QStringLiteral(" \"") + words + QLatin1Char('"');
    if (isCommandBar(widget)) {
        QStringList buttons;
        for (const QAbstractButton* button : widget->findChildren<QAbstractButton*>()) {
            if (button->isVisible() && button->window() == widget->window() && !shownText(button).isEmpty()) {
                buttons << shownText(button);
            }
        }
        if (!buttons.isEmpty()) text += QStringLiteral(" [") + buttons.join(QStringLiteral(", ")) + QLatin1Char(']');
    }
    return text;
}

// The scrolling area whose viewport `widget` is, if it is one.
const QAbstractScrollArea* areaOfViewport(const QWidget* widget) {
    const auto* area = qobject_cast<const QAbstractScrollArea*>(widget->parentWidget());
    return area && area->viewport() == widget ? area : nullptr;
}

// What cuts: a scrolling area rather than its viewport, the window by its edge.
QString describeCutter(const QWidget* widget, const QWidget& window) {
    if (widget == &window) return QStringLiteral("the window's edge");
    if (const QAbstractScrollArea* area = areaOfViewport(widget)) return QStringLiteral("scrolling ") + describe(area);
    return describe(widget);
}

// Where a widget sits: the nearest named widget around it.
QString place(const QWidget* widget, const QWidget& window) {
    for (const QWidget* at = widget->parentWidget(); at && at != &window; at = at->parentWidget()) {
        if (!at->objectName().isEmpty() && !at->objectName().startsWith(QLatin1String("qt_"))) {
            return QStringLiteral(" in ") + className(at) + QLatin1Char('#') + at->objectName();
        }
    }
    return {};
}

QMargins beyond(const QRect& inner, const QRect& room) {
    return {std::max(0, room.left() - inner.left()), std::max(0, room.top() - inner.top()),
            std::max(0, inner.right() - room.right()), std::max(0, inner.bottom() - room.bottom())};
}

QString sides(const QMargins& cut) {
    QStringList parts;
    if (cut.left() > 0) parts << QStringLiteral("%1 px at the left").arg(cut.left());
    if (cut.right() > 0) parts << QStringLiteral("%1 px at the right").arg(cut.right());
    if (cut.top() > 0) parts << QStringLiteral("%1 px at the top").arg(cut.top());
    if (cut.bottom() > 0) parts << QStringLiteral("%1 px at the foot").arg(cut.bottom());
    return parts.join(QStringLiteral(", "));
}

// The sides of a child overhanging a scrolling area's viewport by `cut` that the area
// cannot bring into view by the range of its scroll bars, and why; none when it can.
struct OutOfReach {
    QMargins cut;
    QStringList why;
};

OutOfReach outOfReach(const QAbstractScrollArea& area, const QMargins& cut) {
    const bool itemView = qobject_cast<const QAbstractItemView*>(&area) != nullptr;
    const auto check = [&](Qt::Orientation orientation, int before, int after) -> QString {
        if (before <= 0 && after <= 0) return {};
        const bool sideways = orientation == Qt::Horizontal;
        const QScrollBar* bar = sideways ? area.horizontalScrollBar() : area.verticalScrollBar();
        const Qt::ScrollBarPolicy policy = sideways ? area.horizontalScrollBarPolicy() : area.verticalScrollBarPolicy();
        if (policy == Qt::ScrollBarAlwaysOff) {
            return sideways ? QStringLiteral("its sideways scroll bar is off")
                            : QStringLiteral("its scroll bar is off");
        }
        // An item view counts its range in rows; whether it scrolls at all is what it can say.
        if (itemView) return bar->maximum() > bar->minimum() ? QString() : QStringLiteral("it does not scroll");
        const int back = bar->value() - bar->minimum();
        const int on = bar->maximum() - bar->value();
        if (before <= back && after <= on) return {};
        return QStringLiteral("it scrolls only %1 px %2")
            .arg(std::max(back, on))
            .arg(sideways ? "sideways" : "up and down");
    };
    OutOfReach out;
    if (const QString why = check(Qt::Horizontal, cut.left(), cut.right()); !why.isEmpty()) {
        out.cut.setLeft(cut.left());
        out.cut.setRight(cut.right());
        out.why << why;
    }
    if (const QString why = check(Qt::Vertical, cut.top(), cut.bottom()); !why.isEmpty()) {
        out.cut.setTop(cut.top());
        out.cut.setBottom(cut.bottom());
        out.why << why;
    }
    return out;
}

bool inside(const QWidget* widget, const std::set<const QWidget*>& named) {
    for (const QWidget* at = widget; at; at = at->parentWidget()) {
        if (named.count(at)) return true;
    }
    return false;
}

// Every bar of commands must stand whole in the window: what of it each widget around it
// leaves in sight, the window included.
void checkBars(const QWidget& window, QStringList& problems, std::set<const QWidget*>& named) {
    for (const QWidget* bar : window.findChildren<QWidget*>()) {
        if (!isCommandBar(bar) || !bar->isVisible() || bar->window() != &window || inside(bar, named)) continue;
        const QRect whole(bar->mapTo(&window, QPoint(0, 0)), bar->size());
        QRect seen = whole;
        const QWidget* cutter = nullptr;
        for (const QWidget* at = bar->parentWidget(); at; at = at->parentWidget()) {
            const QRect box = at == &window ? window.rect() : QRect(at->mapTo(&window, QPoint(0, 0)), at->size());
            if (!cutter && !box.contains(seen)) cutter = at;
            seen &= box;
            if (at == &window) break;
        }
        if (!cutter) continue;
        named.insert(bar);
        const QString inSight = seen.isEmpty() ? QStringLiteral("none of it in sight")
                                               : QStringLiteral("%1x%2 of its %3x%4 px in sight")
                                                     .arg(seen.width())
                                                     .arg(seen.height())
                                                     .arg(whole.width())
                                                     .arg(whole.height());
        problems << QStringLiteral(
                        "bar %1%2 is not whole in the %3x%4 window: %5 (it spans x %6-%7, y %8-%9), cut by %10")
                        .arg(describe(bar), place(bar, window))
                        .arg(window.width())
                        .arg(window.height())
                        .arg(inSight)
                        .arg(whole.left())
                        .arg(whole.right() + 1)
                        .arg(whole.top())
                        .arg(whole.bottom() + 1)
                        .arg(describeCutter(cutter, window));
    }
}

// A widget overhanging the widget it stands in, where that cannot scroll it into view.
// Only the outermost of a cut widget's family is named: what it holds is cut with it.
void checkCuts(const QWidget& window, QStringList& problems, std::set<const QWidget*>& named) {
    int cuts = 0;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (!widget->isVisible() || widget->window() != &window || widget->size().isEmpty()) continue;
        if (qobject_cast<const QFocusFrame*>(widget) || inside(widget, named)) continue;
        const QWidget* parent = widget->parentWidget();
        const QMargins cut = beyond(widget->geometry(), parent->rect());
        if (cut.isNull()) continue;
        OutOfReach out{cut, {}};
        if (const QAbstractScrollArea* area = areaOfViewport(parent)) {
            out = outOfReach(*area, cut);
            if (out.why.isEmpty()) continue;
        } else {
            out.why << (parent == &window ? QStringLiteral("the window does not scroll")
                                          : QStringLiteral("it does not scroll"));
        }
        named.insert(widget);
        if (++cuts > mostCutsNamed) continue;
        problems << QStringLiteral("%1%2 is cut %3 by %4, and %5")
                        .arg(describe(widget), place(widget, window), sides(out.cut), describeCutter(parent, window),
                             out.why.join(QStringLiteral(" and ")));
    }
    if (cuts > mostCutsNamed) problems << QStringLiteral("%1 more widgets cut").arg(cuts - mostCutsNamed);
}

// A wrapped text whose lines need more height than it was given shows only the first of
// them. Rows of a list are drawn by the list, not laid out: only widgets count.
void checkWrappedTexts(const QWidget& window, QStringList& problems, std::set<const QWidget*>& named) {
    int squeezed = 0;
    for (const QLabel* label : window.findChildren<QLabel*>()) {
        if (!label->isVisible() || label->window() != &window || !label->wordWrap() || inside(label, named)) continue;
        if (label->width() <= 0 || label->text().isEmpty()) continue;
        const int needed = label->heightForWidth(label->width());
        if (needed <= label->height()) continue;
        named.insert(label);
        if (++squeezed > mostCutsNamed) continue;
        problems << QStringLiteral("%1%2 is %3 px high, %4 px short of its lines at its width of %5 px")
                        .arg(describe(label), place(label, window))
                        .arg(label->height())
                        .arg(needed - label->height())
                        .arg(label->width());
    }
    if (squeezed > mostCutsNamed) problems << QStringLiteral("%1 more texts cut").arg(squeezed - mostCutsNamed);
}

// Whether a layout of its parent places `widget`. A widget its owner places by hand (a
// field's own buttons, a scrolling area's viewport, a toast) is sized by that owner.
bool holds(const QLayout& layout, const QWidget* widget) {
    for (int at = 0; at < layout.count(); ++at) {
        QLayoutItem* item = layout.itemAt(at);
        if (item->widget() == widget) return true;
        if (const QLayout* inner = item->layout(); inner && holds(*inner, widget)) return true;
    }
    return false;
}

bool laidOutByLayout(const QWidget& widget) {
    const QWidget* parent = widget.parentWidget();
    return parent && parent->layout() && holds(*parent->layout(), &widget);
}

// Whether `widget` is one of a scrolling area's own parts, not of the content it scrolls:
// a list's header, editors and scroll bars are sized by the list to its rows and room.
bool partOfScrollingArea(const QWidget& widget) {
    for (const QWidget* at = widget.parentWidget(); at; at = at->parentWidget()) {
        const auto* area = qobject_cast<const QAbstractScrollArea*>(at);
        if (!area) continue;
        const auto* scroller = qobject_cast<const QScrollArea*>(area);
        const QWidget* content = scroller ? scroller->widget() : nullptr;
        if (!content || (content != &widget && !content->isAncestorOf(&widget))) return true;
    }
    return false;
}

// Whether what `widget` shows holds together at any height, so that its size hint is no
// measure of what it needs: a scrolling area's hint is the room of its scroll bars, and
// what it holds is scrolled into view (or named as cut where it cannot be); a progress bar
// drawn without its text keeps room in its hint for that text all the same.
bool hintIsNotItsContent(const QWidget& widget) {
    if (qobject_cast<const QAbstractScrollArea*>(&widget)) return true;
    const auto* progress = qobject_cast<const QProgressBar*>(&widget);
    return progress && !progress->isTextVisible();
}

// The least height `widget` needs at the width it has: its least size, its least size
// hint (its size hint, where its policy never shrinks it below that) and, where its
// height follows its width, its height at that width (for a text that stops after a
// number of lines, the last ending in "…", no more than those lines). A largest height
// lowers none of that: a text fixed lower than its line is drawn cut all the same, as is
// one that keeps to a line with an ellipsis, which shortens it only sideways. Only two
// let themselves be squeezed: a widget that says its hints do not count (an Ignored
// policy), and one whose hint is not about what it shows. A box's least size hint is
// what its layout needs at least; its height for a width is what it would like, not
// what it needs, and what it holds that follows its width is checked itself. A stack is
// as tall as the page it shows, checked itself.
int leastHeight(const QWidget& widget) {
    if (qobject_cast<const QStackedLayout*>(widget.layout())) return 0;
    const QSizePolicy::Policy policy = widget.sizePolicy().verticalPolicy();
    if (policy == QSizePolicy::Ignored || hintIsNotItsContent(widget)) return widget.minimumHeight();
    int least = widget.minimumSizeHint().height();
    if (!(policy & QSizePolicy::ShrinkFlag)) least = std::max(least, widget.sizeHint().height());
    if (!widget.layout() && widget.hasHeightForWidth()) least = std::max(least, widget.heightForWidth(widget.width()));
    return std::max(widget.minimumHeight(), least);
}

// Whether a layout gives `widget` less height than it needs: what it holds then overlaps
// or loses its foot, however whole it stands in its room.
bool squeezed(const QWidget& widget, const QWidget& window) {
    if (!widget.isVisible() || widget.window() != &window || widget.isWindow()) return false;
    if (!laidOutByLayout(widget) || partOfScrollingArea(widget)) return false;
    return widget.height() < leastHeight(widget);
}

// The widgets in `within` (itself included) laid out with less height than they need,
// but for those inside a widget already named.
void checkSqueezed(const QWidget& within, QStringList& problems, std::set<const QWidget*>& named) {
    const QWidget& window = *within.window();
    std::vector<const QWidget*> found;
    if (squeezed(within, window)) found.push_back(&within);
    for (const QWidget* widget : within.findChildren<QWidget*>()) {
        if (squeezed(*widget, window) && !inside(widget, named)) found.push_back(widget);
    }
    // A squeezed box squeezes what it holds: named are the innermost, where the overlap
    // shows (a box squeezed while what it holds still gets its height is innermost itself).
    int innermost = 0;
    for (const QWidget* widget : found) {
        const bool holdsOne = std::any_of(found.begin(), found.end(), [widget](const QWidget* other) {
            return other != widget && widget->isAncestorOf(other);
        });
        if (holdsOne) continue;
        named.insert(widget);
        if (++innermost > mostCutsNamed) continue;
        const int least = leastHeight(*widget);
        problems << QStringLiteral(
                        "%1%2 is laid out %3 px high, %4 px short of the %5 px it needs at its width of %6 px")
                        .arg(describe(widget), place(widget, window))
                        .arg(widget->height())
                        .arg(least - widget->height())
                        .arg(least)
                        .arg(widget->width());
    }
    if (innermost > mostCutsNamed)
        problems << QStringLiteral("%1 more widgets squeezed").arg(innermost - mostCutsNamed);
}

// A page's content that scrolls sideways; a bar's own strip of crumbs may.
void checkSideways(const QWidget& window, QStringList& problems) {
    for (const QScrollArea* area : window.findChildren<QScrollArea*>()) {
        if (!area->isVisible() || area->window() != &window) continue;
        bool inBar = false;
        for (const QWidget* at = area; at && !inBar; at = at->parentWidget()) inBar = isCommandBar(at);
        if (inBar || area->horizontalScrollBarPolicy() == Qt::ScrollBarAlwaysOff) continue;
        const QScrollBar* bar = area->horizontalScrollBar();
        if (bar->maximum() <= bar->minimum()) continue;
        problems << QStringLiteral("%1%2 scrolls sideways by %3 px (its content %4 px wide in a %5 px view)")
                        .arg(describe(area), place(area, window))
                        .arg(bar->maximum() - bar->minimum())
                        .arg(area->widget() ? area->widget()->width() : 0)
                        .arg(area->viewport()->width());
    }
}

}  // namespace

QStringList reachProblems(const QWidget& window, Sideways sideways) {
    QStringList problems;
    std::set<const QWidget*> named;
    checkBars(window, problems, named);
    checkCuts(window, problems, named);
    checkWrappedTexts(window, problems, named);
    checkSqueezed(window, problems, named);
    if (sideways == Sideways::forbidden) checkSideways(window, problems);
    return problems;
}

QStringList squeezeProblems(const QWidget& within) {
    QStringList problems;
    std::set<const QWidget*> named;
    checkSqueezed(within, problems, named);
    return problems;
}

}  // namespace korvane::shots
