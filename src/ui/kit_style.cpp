/*
 * Wraps Fusion in a proxy style that repaints tick boxes and radio circles, and strokes
 * palette-coloured edges over push buttons, line edits, spin boxes and combo boxes. Disabled
 * controls are dimmed toward the window colour. For focus, this style paints a ring only on an
 * item view's focused row; other focus frames are dropped, and callers draw rings with
 * drawFocusRing. The static helpers tell those callers a control's ring radius and shape, and
 * whether it paints its own ring; setDrawsOwnFocusRing and setFocusRingRadius mark a widget with
 * two dynamic properties for this. Polishing hands each widget to WheelGuard and starts
 * KeyboardFocus for the application.
 */
#include "ui/kit_style.h"

#include <QAbstractItemView>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QRadioButton>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>
#include <cmath>

#include "ui/colors.h"
#include "ui/keyboard_focus.h"
#include "ui/readability.h"
#include "ui/type_scale.h"
#include "ui/wheel_guard.h"
#include "ui/wrapping_check_box.h"

namespace korvane {

namespace {

// Disabled controls keep their shape but recede toward the window colour.
QColor receded(const QColor& colour, const QPalette& palette, bool enabled) {
    // Colors::mix at 0.5 blends the colour halfway toward the Window colour. That colour is taken
    // from the Active group, so the dimmed result is the same whether or not the window is active.
    return enabled ? colour : Colors::mix(colour, palette.color(QPalette::Active, QPalette::Window), 0.5);
}

// Strokes a 1-pixel rounded outline and restores the painter afterwards. The half-pixel inset
// keeps the antialiased stroke wholly inside the area instead of half of it falling outside the
// edge.
void strokeEdge(QPainter* painter, const QRectF& area, qreal radius, const QColor& colour) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, 1));
    painter->drawRoundedRect(area.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter->restore();
}

// Dynamic property names. setDrawsOwnFocusRing and setFocusRingRadius write them onto a widget,
// and drawsOwnFocusRing and focusRingRadius read them back.
constexpr char ownRingProperty[] = "_korvane_ownFocusRing";
constexpr char ringRadiusProperty[] = "_korvane_focusRingRadius";

}  // namespace

// A radius set with setFocusRingRadius wins. Otherwise the radius follows what this style draws:
// 3.5 for check boxes and radio buttons, 2 for line edits, spin boxes, combo boxes and non-flat
// push buttons, and 4 for anything else, flat buttons included.
qreal KitStyle::focusRingRadius(const QWidget* control) {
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

// For check boxes and radio buttons, fills a button option from the widget and asks the widget's
// style for the click rectangle, which covers indicator and label. The result is clipped to the
// widget. An empty result, and any other control, falls back to the whole rect.
QRect KitStyle::focusRingShape(const QWidget* control) {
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

// An item view counts only while it has a valid current index, because only a focused row gets a
// ring from PE_FrameFocusRect. A view with no current item is left to the ring drawn from above.
bool KitStyle::drawsOwnFocusRing(const QWidget* control) {
    if (control->property(ownRingProperty).toBool()) return true;
    const auto* view = qobject_cast<const QAbstractItemView*>(control);
    return view && view->currentIndex().isValid();
}

// Fusion from QStyleFactory becomes the proxy's base style; every call not overridden here is
// answered by it.
KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("kitStyle"));
}

void KitStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    WheelGuard::guard(widget);
}

void KitStyle::polish(QApplication* application) {
    QProxyStyle::polish(application);
    KeyboardFocus::start();
}

int KitStyle::focusRingMargin() {
    // With gap 1 and width 2 this is ceil(3) = 3: the pixels the ring reaches past its shape on
    // each side.
    return static_cast<int>(std::ceil(focusRingGap + focusRingWidth));
}

void KitStyle::drawFocusRing(QPainter* painter, const QRectF& shape, qreal radius, const QColor& colour) {
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    painter->setBrush(Qt::NoBrush);
    painter->setPen(QPen(colour, focusRingWidth));
    // The pen is centred on its path, so the path lies gap plus half the width outside the shape:
    // 1 + 1 = 2. The stroke then covers 1 to 3 pixels out.
    const qreal outset = focusRingGap + focusRingWidth / 2;
    // The corner grows by the same outset so the ring stays parallel to the shape's rounding, and
    // a negative radius counts as 0. For example, radius 4 gives a ring corner of 6.
    const qreal corner = std::max<qreal>(0, radius) + outset;
    painter->drawRoundedRect(shape.adjusted(-outset, -outset, outset, outset), corner, corner);
    painter->restore();
}

QColor KitStyle::focusRingColour(const QPalette& palette, const QColor& ground) {
    const QColor ring = Colors::focusRing(palette);
    // Keeps the palette's ring colour when its contrast with the ground reaches
    // Readability::graphic. Otherwise it uses the text colour Colors::readableText picks for that
    // ground.
    if (Colors::rgbOf(ring).contrast(Colors::rgbOf(ground)) >= Readability::graphic) return ring;
    return Colors::readableText(ground);
}

bool KitStyle::showsFocusRing(const QWidget* widget) {
    // WA_KeyboardFocusChange on the widget's window tells keyboard use apart from a mouse click. A
    // null widget never shows a ring.
    return widget && widget->hasFocus() && widget->window()->testAttribute(Qt::WA_KeyboardFocusChange);
}

void KitStyle::drawRowFocusRing(QPainter* painter, const QStyleOption& row, const QWidget* view, const QRectF& ground,
                                qreal radius, const QColor& groundColour) {
    // Both the row's focus flag and the view's keyboard focus are needed. A current row in an
    // unfocused view, or a view focused by the mouse, gets no ring.
    if (!row.state.testFlag(State_HasFocus) || !showsFocusRing(view)) return;
    // A line of the ground's own colour stays outside the ring: on a row filled with the
    // accent, the ring then reads as a ring inside it, not as the fill grown smaller.
    const qreal inset = focusRingMargin() + focusRingGap;
    // The inset is 3 + 1 = 4, so the ring's outer edge stops 1 pixel inside the ground, leaving
    // that pixel in the ground colour. A radius of 4 gives a shape radius of max(0, 0) = 0 and a
    // ring corner of 2.
    drawFocusRing(painter, ground.adjusted(inset, inset, -inset, -inset), std::max<qreal>(0, radius - inset),
                  focusRingColour(row.palette, groundColour));
}

void KitStyle::setDrawsOwnFocusRing(QWidget* widget) {
    widget->setProperty(ownRingProperty, true);
}

void KitStyle::setFocusRingRadius(QWidget* widget, qreal radius) {
    // Read first by focusRingRadius, ahead of its per-class defaults.
    widget->setProperty(ringRadiusProperty, radius);
}

int KitStyle::pixelMetric(PixelMetric metric, const QStyleOption* option, const QWidget* widget) const {
    // Fusion's value is returned as it is for every metric not listed. Indicator sizes (14 points)
    // and button and small icon sizes (16 points) take the larger of that value and
    // TypeScale::pixels of the points, so they never shrink below Fusion's.
    const int fusion = QProxyStyle::pixelMetric(metric, option, widget);
    // Fusion's sizes at 96 dots per inch, where a pixel is a point of the type scale;
    // Fusion itself grows them only with the screen's dots per inch.
    double points = 0;
    switch (metric) {
        case PM_IndicatorWidth:
        case PM_IndicatorHeight:
        case PM_ExclusiveIndicatorWidth:
        case PM_ExclusiveIndicatorHeight:
            points = 14;
            break;
        case PM_ButtonIconSize:
        case PM_SmallIconSize:
            points = 16;
            break;
        default:
            return fusion;
    }
    return std::max(fusion, TypeScale::pixels(points));
}

QSize KitStyle::sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                                 const QWidget* widget) const {
    QSize size = QProxyStyle::sizeFromContents(type, option, contentsSize, widget);
    if (type == CT_PushButton) {
        const auto* button = qstyleoption_cast<const QStyleOptionButton*>(option);
        if (button && button->features.testFlag(QStyleOptionButton::HasMenu)) {
            // Widens the button by the menu indicator's width plus 4 pixels of space.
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
    // The radius is capped at 3.5 and at a quarter of the inset height. A 14-pixel box gives shape
    // height 13 and radius min(3.5, 3.25) = 3.25.
    const qreal radius = std::min<qreal>(3.5, shape.height() / 4);
    // Unchecked shows a 1-pixel edge, dimmed when disabled, over an undimmed Base fill. The
    // painter is restored before the early return.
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
    // The ink is chosen to read on the already dimmed accent. The mark is an eighth of the box
    // height wide but at least 1.5: 2 pixels in a 16-pixel box.
    const QColor ink = Colors::readableText(accent);
    QPen mark(ink, std::max<qreal>(1.5, box.height() / 8), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
    painter->setPen(mark);
    painter->setBrush(Qt::NoBrush);
    const qreal w = shape.width();
    const qreal h = shape.height();
    // The dash spans the middle 44% of the width (1 − 2 × 0.28). The tick's three points are
    // fractions of the shape, so the mark scales with the box.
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
            // State_On wins over State_NoChange; with neither flag set the box is drawn unchecked.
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
                // The centre dot's radius is a fifth of the circle's width, 2.6 pixels for a
                // 13-pixel circle. It is filled with the ink that reads on the accent.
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
            // Fusion paints the panel or frame first, then a radius-2 edge is stroked over its
            // border. Only a line edit turns its edge Highlight on focus; a push button's focus
            // shows by the ring alone.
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
            // The row shape is rounded by 4. The ring's ground is the frame's background colour
            // when the option gives a valid one, else the palette's Base.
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
    // Fusion paints the whole control first. Only framed spin boxes and combo boxes then get an
    // edge stroked over it; a frameless one returns before any edge is drawn.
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
