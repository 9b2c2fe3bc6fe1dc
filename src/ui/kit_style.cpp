#include "ui/kit_style.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyleFactory>
#include <QStyleOption>

#include <algorithm>

#include "ui/colors.h"
#include "ui/wheel_guard.h"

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

}  // namespace

KitStyle::KitStyle() : QProxyStyle(QStyleFactory::create(QStringLiteral("Fusion"))) {
    setObjectName(QStringLiteral("kitStyle"));
}

void KitStyle::polish(QWidget* widget) {
    QProxyStyle::polish(widget);
    WheelGuard::guard(widget);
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
        default:
            QProxyStyle::drawPrimitive(element, option, painter, widget);
    }
}

void KitStyle::drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                                  const QWidget* widget) const {
    QProxyStyle::drawComplexControl(control, option, painter, widget);
    if (control != CC_SpinBox && control != CC_ComboBox) return;
    const bool enabled = option->state.testFlag(State_Enabled);
    const bool focused = option->state.testFlag(State_HasFocus);
    if (const auto* spin = qstyleoption_cast<const QStyleOptionSpinBox*>(option); spin && !spin->frame) return;
    if (const auto* combo = qstyleoption_cast<const QStyleOptionComboBox*>(option); combo && !combo->frame) return;
    const QColor edge = focused ? option->palette.color(QPalette::Active, QPalette::Highlight)
                                : receded(Colors::controlEdge(option->palette), option->palette, enabled);
    strokeEdge(painter, QRectF(option->rect), 2, edge);
}

}  // namespace korvane
