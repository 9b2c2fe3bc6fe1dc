/*
 * A QCheckBox that paints itself as a pill-shaped switch. The static draw() does all the painting
 * from a Look and a palette, so paintEvent and pictures of any state share one path. The track's
 * size follows the type scale but never shrinks below 32 × 18 px, and the widget reserves a
 * focus-ring margin on every side. A click anywhere in the widget toggles it.
 */
#include "ui/toggle_switch.h"

#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "ui/colors.h"
#include "ui/kit_style.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// The track at a 13-point body text: 32 × 18 points.
QSizeF trackSize() {
    // The floor of 1.0 keeps the track at least 32 × 18 px when the desktop font is below 13 px;
    // at scale 1.25 it is 40 × 22.5.
    const double scale = std::max(1.0, TypeScale::scale());
    return {32 * scale, 18 * scale};
}

}  // namespace

ToggleSwitch::ToggleSwitch(QWidget* parent) : QCheckBox(parent) {
    setCursor(Qt::PointingHandCursor);
    // The ring goes round the track, in the room the switch keeps around it.
    KitStyle::setDrawsOwnFocusRing(this);
}

int ToggleSwitch::focusMargin() {
    return KitStyle::focusRingMargin();
}

QSize ToggleSwitch::sizeHint() const {
    const QSizeF track = trackSize();
    // Ceiling plus two focus margins: a 39.4 × 22.2 track becomes 40 + 2m by 23 + 2m.
    return {static_cast<int>(std::ceil(track.width())) + 2 * focusMargin(),
            static_cast<int>(std::ceil(track.height())) + 2 * focusMargin()};
}

QSize ToggleSwitch::minimumSizeHint() const {
    return sizeHint();
}

bool ToggleSwitch::hitButton(const QPoint& position) const {
    // The whole rect, focus margin included, counts as the button, unlike QCheckBox's
    // indicator-and-label test.
    return rect().contains(position);
}

void ToggleSwitch::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    draw(painter, QRectF(rect()), palette(), {isChecked(), isEnabled(), isDown(), KitStyle::showsFocusRing(this)});
}

void ToggleSwitch::draw(QPainter& painter, const QRectF& area, const QPalette& colours, const Look& look) {
    // save/restore leaves the caller's painter as it was, which matters since draw() may paint
    // several states on one painter.
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing);
    const bool enabled = look.enabled;
    const bool on = look.on;
    const QColor window = colours.color(QPalette::Active, QPalette::Window);
    const QSizeF size = trackSize();
    const QRectF track(
        QPointF(area.left() + (area.width() - size.width()) / 2, area.top() + (area.height() - size.height()) / 2),
        size);
    // Half the height as the corner radius gives fully round ends.
    const qreal radius = track.height() / 2;

    QColor fill = on ? colours.color(QPalette::Active, QPalette::Highlight) : Colors::surface(2, colours);
    QColor edge = on ? fill : Colors::controlEdge(colours);
    // Pressed darkens the fill by 10 % (factor 110), in both states.
    if (look.down) fill = fill.darker(110);
    if (!enabled) {
        // Disabled colours are mixed with the window colour, so the switch fades toward its
        // ground.
        fill = Colors::mix(fill, window, 0.5);
        edge = Colors::mix(edge, window, 0.5);
    }
    QPainterPath shape;
    shape.addRoundedRect(track.adjusted(0.5, 0.5, -0.5, -0.5), radius, radius);
    painter.fillPath(shape, fill);
    painter.setPen(QPen(edge, 1));
    painter.drawPath(shape);

    // At scale 1 the radius is 9, so the knob's radius is 6.5 and its centre sits 9 px in from the
    // track's left (off) or right (on) end.
    const qreal inset = 2.5;
    const qreal knobRadius = radius - inset;
    const QPointF centre(on ? track.right() - radius : track.left() + radius, track.center().y());
    QColor knob = on ? Colors::readableText(colours.color(QPalette::Active, QPalette::Highlight))
                     : colours.color(QPalette::Active, QPalette::Base);
    QColor knobEdge = Colors::controlEdge(colours);
    if (!enabled) {
        knob = Colors::mix(knob, window, 0.4);
        knobEdge = Colors::mix(knobEdge, window, 0.5);
    }
    painter.setBrush(knob);
    // No outline when on: the knob sits on the accent fill, whose contrast comes from
    // readableText.
    painter.setPen(on ? Qt::NoPen : QPen(knobEdge, 1));
    painter.drawEllipse(centre, knobRadius, knobRadius);

    // Apart from the track by a gap of the ground's colour, so it reads as a ring around
    // the switch whether the track is the accent colour (on) or not (off).
    if (look.focused) KitStyle::drawFocusRing(&painter, track, radius, Colors::focusRing(colours));
    painter.restore();
}

}  // namespace korvane
