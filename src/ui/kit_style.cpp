#include "ui/kit_style.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPointer>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>
#include <QTimer>

#include <algorithm>
#include <cmath>
#include <vector>

#include "ui/colors.h"
#include "ui/readability.h"
#include "ui/wheel_guard.h"
#include "ui/wrapping_check_box.h"

namespace korvane {

namespace {

// Disabled controls keep their shape but recede toward the window colour.
QColor receded(const QColor& colour, const QPalette& palette, bool enabled) {
    return enabled ? colour : Colors::mix(colour, palette.color(QPalette::Active, QPalette::Window), 0.5);
}

void strokeEdge(QPainter* painter, const QRectF& area, qreal radius, const QColor& colour) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, 1));
    painter->drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->restore();
}

constexpr char ownRingProperty[] = "_korvane_ownFocusRing";
constexpr char ringRadiusProperty[] = "_korvane_focusRingRadius";

// The corner radius of the shape a control draws, which its ring follows at a distance.
qreal cornerOf(const QWidget* control) {
    const QVariant given = control->property(ringRadiusProperty);
    if (given.isValid()) return given.toReal();
    if (qobject_cast<const QCheckBox*>(control) || qobject_cast<const QRadioButton*>(control)) return 3.5;
    if (qobject_cast<const QLineEdit*>(control) || qobject_cast<const QAbstractSpinBox*>(control) ||
        qobject_cast<const QComboBox*>(control)) {
        return 2;
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control); button && !button->isFlat()) return 2;
    return 4;
}

// What of the control the ring goes round, in its own coordinates: the tick box with its
// label for a check box or radio button (which a layout may stretch far past its label),
// else the whole control.
QRect shapeOf(const QWidget* control) {
    const auto* button = qobject_cast<const QAbstractButton*>(control);
    const bool box = qobject_cast<const QCheckBox*>(control) != nullptr;
    if (button && (box || qobject_cast<const QRadioButton*>(control))) {
        QStyleOptionButton option;
        option.initFrom(button);
        // A check box whose words wrap is as tall as its lines.
        const auto* wrapping = qobject_cast<const WrappingCheckBox*>(control);
        option.text = wrapping ? wrapping->shownText() : button->text();
        option.icon = button->icon();
        option.iconSize = button->iconSize();
        const QRect content =
            button->style()
                ->subElementRect(box ? QStyle::SE_CheckBoxClickRect : QStyle::SE_RadioButtonClickRect, &option, button)
                .intersected(button->rect());
        if (!content.isEmpty()) return content;
    }
    return control->rect();
}

// The ring around the control that holds the keyboard focus, drawn from above it in its
// window: it follows the control wherever it moves or scrolls, and is cut where the
// control itself is cut from view (by the edge of a scrolling area), not where only the
// ring would reach past a panel's edge.
class FocusRing : public QWidget {
public:
    FocusRing() {
        setObjectName(QStringLiteral("focusRing"));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        // Layouts and splitters take no note of it.
        setAttribute(Qt::WA_NoChildEventsForParent);
        setFocusPolicy(Qt::NoFocus);
    }

    ~FocusRing() override { watch(false); }

    // The control to ring; none hides the ring.
    void follow(QWidget* control) {
        if (control != control_ || (control && control->window() != parentWidget())) {
            watch(false);
            control_ = control;
            if (control && control->window() != parentWidget()) setParent(control->window());
            watch(true);
        }
        place();
    }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Move:
            case QEvent::Resize:
            case QEvent::Show:
            case QEvent::Hide:
                place();
                break;
            case QEvent::ParentChange:
                // The control or one of its ancestors moved elsewhere: follow it afresh,
                // once the move is done.
                QTimer::singleShot(0, this, [this] {
                    QWidget* control = control_;
                    follow(nullptr);
                    follow(control);
                });
                break;
            case QEvent::ChildAdded:
                // A newer child of the window would lie above the ring.
                if (watched == parentWidget()) QTimer::singleShot(0, this, [this] { place(); });
                break;
            default:
                break;
        }
        return false;
    }

    void paintEvent(QPaintEvent*) override {
        if (!control_) return;
        QPainter painter(this);
        painter.setClipRect(visible_);
        const qreal margin = KitStyle::focusRingMargin();
        // The window's colours: a control with colours of its own (a tinted button, one
        // with a style sheet) may hold those of another appearance.
        KitStyle::drawFocusRing(&painter, QRectF(rect()).adjusted(margin, margin, -margin, -margin), cornerOf(control_),
                                Colors::focusRing(palette()));
    }

private:
    // Watches the control, its ancestors and its window for what moves it.
    void watch(bool on) {
        for (const QPointer<QWidget>& widget : watched_) {
            if (widget) widget->removeEventFilter(this);
        }
        watched_.clear();
        if (!on) return;
        for (QWidget* at = control_; at; at = at->parentWidget()) {
            at->installEventFilter(this);
            watched_.emplace_back(at);
            if (at->isWindow()) break;
        }
    }

    void place() {
        QWidget* window = parentWidget();
        if (!control_ || !window || control_ == window || control_->window() != window || !control_->isVisible()) {
            hide();
            return;
        }
        const int margin = KitStyle::focusRingMargin();
        const QRect shape = shapeOf(control_);
        QRect inWindow(control_->mapTo(window, shape.topLeft()), shape.size());
        // A control at the window's edge (a scrolling area as wide as the window) is ringed
        // just inside it.
        const QRect room = window->rect().adjusted(margin, margin, -margin, -margin);
        if (!room.contains(inWindow)) inWindow &= room;
        const QRect area = inWindow.adjusted(-margin, -margin, margin, margin);
        QRect visible(QPoint(0, 0), area.size());
        for (QWidget* at = control_->parentWidget(); at && at != window; at = at->parentWidget()) {
            const QRect box(at->mapTo(window, QPoint(0, 0)), at->size());
            if (!box.contains(inWindow)) visible &= box.translated(-area.topLeft());
        }
        if (visible.isEmpty()) {
            hide();
            return;
        }
        if (geometry() != area) setGeometry(area);
        if (visible != visible_) {
            visible_ = visible;
            update();
        }
        if (window->children().constLast() != this) raise();
        if (!isVisible()) show();
    }

    QPointer<QWidget> control_;
    std::vector<QPointer<QWidget>> watched_;
    QRect visible_;
};

// Follows the keyboard focus through the application: puts the ring around the control
// that holds it while the keyboard moved it there, and takes the ring away at a click.
class FocusFollower : public QObject {
public:
    FocusFollower(QApplication* application, QObject* parent) : QObject(parent) {
        application->installEventFilter(this);
        connect(application, &QApplication::focusChanged, this, [this] { refresh(); });
    }

    ~FocusFollower() override { delete ring_.data(); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        switch (event->type()) {
            case QEvent::Hide:
                // A window shown again (the popover, at a click on the tray) starts without
                // the ring, until the keyboard moves the focus there.
                if (auto* window = qobject_cast<QWidget*>(watched); window && window->isWindow()) {
                    window->setAttribute(Qt::WA_KeyboardFocusChange, false);
                }
                break;
            case QEvent::MouseButtonPress:
            case QEvent::MouseButtonDblClick:
            case QEvent::TabletPress:
            case QEvent::TouchBegin:
                mouseTookOver(watched);
                break;
            case QEvent::FocusIn:
                if (static_cast<QFocusEvent*>(event)->reason() == Qt::MouseFocusReason) mouseTookOver(watched);
                break;
            case QEvent::ShortcutOverride:
            case QEvent::KeyPress:
                // Tab with one control to go to marks the window without moving the focus,
                // and so does a shortcut that only focuses its control.
                if (!pending_) {
                    pending_ = true;
                    QTimer::singleShot(0, this, [this] {
                        pending_ = false;
                        refresh();
                    });
                }
                break;
            default:
                break;
        }
        return false;
    }

private:
    // Every window the keyboard moved the focus in forgets it: the one clicked, and the one
    // a clicked menu or list opened from.
    void mouseTookOver(QObject* watched) {
        bool changed = false;
        const auto forget = [&changed](QWidget* window) {
            if (!window || !window->testAttribute(Qt::WA_KeyboardFocusChange)) return;
            window->setAttribute(Qt::WA_KeyboardFocusChange, false);
            changed = true;
        };
        if (auto* widget = qobject_cast<QWidget*>(watched)) forget(widget->window());
        for (const QPointer<QWidget>& window : keyboardWindows_) forget(window);
        keyboardWindows_.clear();
        if (changed) refresh();
    }

    // Whether the control draws its ring itself: one that says so, and an item view
    // whose current row draws it.
    static bool drawsOwnRing(const QWidget* control) {
        if (control->property(ownRingProperty).toBool()) return true;
        const auto* view = qobject_cast<const QAbstractItemView*>(control);
        return view && view->currentIndex().isValid();
    }

    static void redraw(QWidget* control) {
        if (auto* view = qobject_cast<QAbstractItemView*>(control)) {
            view->viewport()->update();
        } else {
            control->update();
        }
    }

    void refresh() {
        QWidget* focused = QApplication::focusWidget();
        const bool shown = focused && KitStyle::showsFocusRing(focused);
        if (shown &&
            std::find(keyboardWindows_.begin(), keyboardWindows_.end(), focused->window()) == keyboardWindows_.end()) {
            keyboardWindows_.emplace_back(focused->window());
        }
        if (focused != painted_ || shown != paintedShown_) {
            if (painted_) redraw(painted_);
            if (focused) redraw(focused);
            painted_ = focused;
            paintedShown_ = shown;
        }
        QWidget* ringed = shown && !focused->isWindow() && !drawsOwnRing(focused) ? focused : nullptr;
        if (ringed && !ring_) ring_ = new FocusRing;
        if (ring_) ring_->follow(ringed);
    }

    QPointer<FocusRing> ring_;
    std::vector<QPointer<QWidget>> keyboardWindows_;
    QPointer<QWidget> painted_;
    bool paintedShown_ = false;
    bool pending_ = false;
};

}  // namespace

KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("kitStyle"));
}

void KitStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    WheelGuard::guard(widget);
}

void KitStyle::polish(QApplication* application) {
    QProxyStyle::polish(application);
    if (!findChild<QObject*>(QStringLiteral("focusFollower"), Qt::FindDirectChildrenOnly)) {
        auto* follower = new FocusFollower(application, this);
        follower->setObjectName(QStringLiteral("focusFollower"));
    }
}

void KitStyle::unpolish(QApplication* application) {
    delete findChild<QObject*>(QStringLiteral("focusFollower"), Qt::FindDirectChildrenOnly);
    QProxyStyle::unpolish(application);
}

int KitStyle::focusRingMargin() {
    return static_cast<int>(std::ceil(focusRingGap + focusRingWidth));
}

void KitStyle::drawFocusRing(QPainter* painter, const QRectF& shape, qreal radius, const QColor& colour) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, focusRingWidth));
    const qreal outset = focusRingGap + focusRingWidth / 2;
    const qreal corner = std::max<qreal>(0, radius) + outset;
    painter->drawRoundedRect(shape.adjusted(-outset, -outset, outset, outset), corner, corner);
    painter->restore();
}

QColor KitStyle::focusRingColour(const QPalette& palette, const QColor& ground) {
    const QColor ring = Colors::focusRing(palette);
    if (Colors::rgbOf(ring).contrast(Colors::rgbOf(ground)) >= Readability::graphic) return ring;
    return Colors::readableText(ground);
}

bool KitStyle::showsFocusRing(const QWidget* widget) {
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void KitStyle::drawRowFocusRing(QPainter* painter, const QStyleOption& row, const QWidget* view, const QRectF& ground,
                                qreal radius, const QColor& groundColour) {
    if (!row.state.testFlag(State_HasFocus) || !showsFocusRing(view)) return;
    // A line of the ground's own colour stays outside the ring: on a row filled with the
    // accent, the ring then reads as a ring inside it, not as the fill grown smaller.
    const qreal inset = focusRingMargin() + focusRingGap;
    drawFocusRing(painter, ground.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset),
                  focusRingColour(row.palette, groundColour));
}

void KitStyle::setDrawsOwnFocusRing(QWidget* widget) {
    widget->setProperty(ownRingProperty, true);
}

void KitStyle::setFocusRingRadius(QWidget* widget, qreal radius) {
    widget->setProperty(ringRadiusProperty, radius);
}

QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                 const QWidget* widget) const {
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    if (type == CT_PushButton) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && button->features.testFlag(QStyleOptionButton::HasMenu)) {
            size.rwidth() += pixelMetric(PM_MenuButtonIndicator, option, widget) + 4;
        }
    }
    return size;
}

void KitStyle::drawCheckBox(QPainter* painter, const QRectF& box, Qt::CheckState state, bool enabled,
                            const QPalette& palette) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    const QRectF shape = box.adjusted(0.5, 0.5, -0.5, -0.5);
    const qreal radius = std::min<qreal>(3.5, shape.height() / 4);
    if (state == Qt::Unchecked) {
        painter->setPen(QPen(receded(Colors::controlEdge(palette), palette, enabled), 1));
        painter->setBrush(palette.color(QPalette::Active, QPalette::Base));
        painter->drawRoundedRect(shape, radius, radius);
        painter->restore();
        return;
    }
    const QColor accent = receded(palette.color(QPalette::Active, QPalette::Highlight), palette, enabled);
    painter->setPen(Qt::NoPen);
    painter->setBrush(accent);
    painter->drawRoundedRect(shape, radius, radius);
    const QColor ink = Colors::readableText(accent);
    QPen mark(ink, std::max<qreal>(1.5, box.height() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    const qreal w = shape.width();
    const qreal h = shape.height();
    if (state == Qt::PartiallyChecked) {
        painter->drawLine(QPointF(shape.left() + w * 0.28, shape.center().y()),
                          QPointF(shape.right() - w * 0.28, shape.center().y()));
    } else {
        QPainterPath tick;
        tick.moveTo(shape.left() + w * 0.24, shape.top() + h * 0.52);
        tick.lineTo(shape.left() + w * 0.42, shape.top() + h * 0.70);
        tick.lineTo(shape.left() + w * 0.76, shape.top() + h * 0.32);
        painter->drawPath(tick);
    }
    painter->restore();
}

void KitStyle::drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                             const QWidget* widget) const {
    const bool enabled = option->state.testFlag(State_Enabled);
    switch (element) {
        case PE_IndicatorCheckBox: {
            const Qt::CheckState state = option->state.testFlag(State_On)         ? Qt::Checked
                                         : option->state.testFlag(State_NoChange) ? Qt::PartiallyChecked
                                                                                  : Qt::Unchecked;
            drawCheckBox(painter, QRectF(option->rect), state, enabled, option->palette);
            return;
        }
        case PE_IndicatorRadioButton: {
            painter->save();
            painter->setRenderHint(QPainter::Antialiasing);
            const QRectF circle = QRectF(option->rect).adjusted(0.5, 0.5, -0.5, -0.5);
            if (option->state.testFlag(State_On)) {
                const QColor accent =
                    receded(option->palette.color(QPalette::Active, QPalette::Highlight), option->palette, enabled);
                painter->setPen(Qt::NoPen);
                painter->setBrush(accent);
                painter->drawEllipse(circle);
                painter->setBrush(Colors::readableText(accent));
                const qreal dot = circle.width() * 0.2;
                painter->drawEllipse(circle.center(), dot, dot);
            } else {
                painter->setPen(QPen(receded(Colors::controlEdge(option->palette), option->palette, enabled), 1));
                painter->setBrush(option->palette.color(QPalette::Active, QPalette::Base));
                painter->drawEllipse(circle);
            }
            painter->restore();
            return;
        }
        case PE_PanelButtonCommand:
        case PE_FrameLineEdit: {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            const bool focused = element == PE_FrameLineEdit && option->state.testFlag(State_HasFocus);
            const QColor edge = focused ? option->palette.color(QPalette::Active, QPalette::Highlight)
                                        : receded(Colors::controlEdge(option->palette), option->palette, enabled);
            strokeEdge(painter, QRectF(option->rect), 2, edge);
            return;
        }
        case PE_FrameFocusRect: {
            // Every control but an item view's row gets its ring from above (FocusRing);
            // the mark Fusion draws inside a control would be a second, fainter one.
            const QWidget* owner = widget ? widget : qobject_cast<const QWidget*>(option->styleObject);
            const auto* view = qobject_cast<const QAbstractItemView*>(owner);
            if (!view) return;
            const auto* frame = qstyleoption_cast<const QStyleOptionFocusRect*>(option);
            QStyleOption row(*option);
            row.state |= State_HasFocus;  // a focus frame is drawn for the focused row only
            drawRowFocusRing(painter, row, view, QRectF(option->rect), 4,
                             frame && frame->backgroundColor.isValid() ? frame->backgroundColor
                                                                       : option->palette.color(QPalette::Base));
            return;
        }
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_SpinBox && control != CC_ComboBox) return;
    const bool enabled = option->state.testFlag(State_Enabled);
    // A field being typed in shows it by its edge, however it got the focus; a picker
    // shows the keyboard's focus by the ring alone.
    bool focused = option->state.testFlag(State_HasFocus);
    if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option); spin && !spin->frame) return;
    if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option)) {
        if (!combo->frame) return;
        focused = focused && combo->editable;
    }
    const QColor edge = focused ? option->palette.color(QPalette::Active, QPalette::Highlight)
                                : receded(Colors::controlEdge(option->palette), option->palette, enabled);
    strokeEdge(painter, QRectF(option->rect), 2, edge);
}

}  // namespace korvane
