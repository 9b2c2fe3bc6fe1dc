#include "ui/symbol_icon_shapes.h"

#include <QPainter>
#include <QPainterPath>
#include <QPolygonF>

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace korvane::SymbolShapes {

namespace {

// A width near `ideal` pixels, at least one, of the same parity as `side`: a mark of that
// width centred in the picture covers whole pixel columns instead of smearing over two
// half-covered ones, which at 10 pixels is the difference between a stroke and a smudge.
int centredWidth(double ideal, int side) {
    int best = side % 2 == 0 ? 2 : 1;
    for (int width = best; width <= side; width += 2) {
        if (std::abs(width - ideal) < std::abs(best - ideal)) best = width;
    }
    return best;
}

// The width of an upright mark (the bar of "!") and of the shape around it. The mark must
// cover whole pixel columns and sit in the middle of its shape: a 1-pixel bar in a
// 10-pixel triangle would straddle two columns and smudge, so the shape then takes one
// column less (9) and the bar its middle column.
struct Widths {
    int mark;
    int shape;
};

Widths widths(int side, double markRatio) {
    const int mark = std::max(1, static_cast<int>(std::lround(side * markRatio)));
    return {mark, (side - mark) % 2 == 0 ? side : side - 1};
}

// The upright mark of "!" or "i": a bar and a dot, in whole pixels.
struct Mark {
    QRect bar;
    QRect dot;
};

void paintMark(QPainter& painter, const Mark& mark, const QColor& colour) {
    painter.setPen(Qt::NoPen);
    painter.setBrush(colour);
    // Square ends read sharper at small sizes; larger marks get the rounded ends of a
    // typeset "!".
    const qreal radius = mark.bar.width() >= 4 ? mark.bar.width() / 2.0 : 0.0;
    painter.drawRoundedRect(QRectF(mark.bar), radius, radius);
    painter.drawRoundedRect(QRectF(mark.dot), radius, radius);
}

void cutMark(QPainter& painter, const Mark& mark) {
    painter.save();
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    paintMark(painter, mark, Qt::black);
    painter.restore();
}

// An exclamation mark in the rows from `top` to `bottom` (exclusive), in the middle of
// its shape: a bar at least twice as long as the dot below it.
Mark exclamation(int side, Widths width, int top, int bottom) {
    const int gap = std::max(1, static_cast<int>(std::lround(side * 0.07)));
    const int rows = bottom - top;
    const int dot = std::clamp(static_cast<int>(std::lround(rows * 0.2)), 1, width.mark);
    const int left = (width.shape - width.mark) / 2;
    const int dotTop = bottom - dot;
    const int barBottom = dotTop - gap;
    return {QRect(left, top, width.mark, std::max(1, barBottom - top)), QRect(left, dotTop, width.mark, dot)};
}

// The triangle, and the same triangle with every edge moved `inset` inwards (scaled about
// its incentre, which keeps the edges parallel).
std::array<QPointF, 3> insetTriangle(const std::array<QPointF, 3>& corners, qreal inset) {
    const auto length = [](QPointF a, QPointF b) { return std::hypot(a.x() - b.x(), a.y() - b.y()); };
    const qreal a = length(corners[1], corners[2]);
    const qreal b = length(corners[0], corners[2]);
    const qreal c = length(corners[0], corners[1]);
    const qreal perimeter = a + b + c;
    const QPointF centre = (a * corners[0] + b * corners[1] + c * corners[2]) / perimeter;
    const qreal area = std::abs((corners[1].x() - corners[0].x()) * (corners[2].y() - corners[0].y()) -
                                (corners[2].x() - corners[0].x()) * (corners[1].y() - corners[0].y())) /
                       2;
    const qreal inradius = 2 * area / perimeter;
    const qreal factor = std::max(0.0, (inradius - inset) / inradius);
    std::array<QPointF, 3> moved{};
    for (std::size_t i = 0; i < corners.size(); ++i) moved[i] = centre + (corners[i] - centre) * factor;
    return moved;
}

QPolygonF polygon(const std::array<QPointF, 3>& corners) {
    return QPolygonF({corners[0], corners[1], corners[2]});
}

// A triangle with softly rounded corners: the triangle shrunk by the rounding, filled and
// outlined with a round-joined pen twice as wide as the rounding.
void fillRoundedTriangle(QPainter& painter, const std::array<QPointF, 3>& corners, qreal rounding,
                         const QColor& colour) {
    painter.setPen(QPen(colour, 2 * rounding, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(colour);
    painter.drawPolygon(polygon(insetTriangle(corners, rounding)));
}

void warningTriangle(QPainter& painter, int side, bool filled, const QColor& tint) {
    // As wide as the picture (less a column to centre the mark), resting on the bottom
    // edge like a glyph on its baseline, and nearly as tall as wide.
    const Widths width = widths(side, 0.11);
    const qreal bottom = side;
    const qreal top = side * 0.04;
    const std::array<QPointF, 3> corners = {QPointF(width.shape / 2.0, top), QPointF(0, bottom),
                                            QPointF(width.shape, bottom)};
    fillRoundedTriangle(painter, corners, std::max(0.5, side * 0.06), tint);
    const qreal stroke = std::max(1.0, side * 0.09);
    if (!filled) {
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        painter.setPen(Qt::NoPen);
        painter.setBrush(Qt::black);
        painter.drawPolygon(polygon(insetTriangle(corners, stroke)));
        painter.restore();
    }
    // The mark starts where the triangle is wide enough to keep a pixel (or the stroke)
    // of triangle on both sides of it, and ends that far above the base.
    const qreal margin = filled ? 1.0 : stroke + 1.0;
    const qreal height = bottom - top;
    const qreal wideEnough = (width.mark + 2 * margin) / width.shape * height + top;
    const int markTop = static_cast<int>(std::lround(std::max(wideEnough, top + height * 0.34)));
    const int markBottom = static_cast<int>(std::floor(bottom - std::max(margin, side * 0.12)));
    const Mark mark = exclamation(side, width, markTop, markBottom);
    if (filled) {
        cutMark(painter, mark);
    } else {
        paintMark(painter, mark, tint);
    }
}

void stopOctagon(QPainter& painter, int side, const QColor& tint) {
    // A regular octagon whose flat edges touch the picture's edges.
    const qreal half = side / 2.0;
    const qreal radius = half / std::cos(std::numbers::pi / 8);
    QPolygonF octagon;
    for (int corner = 0; corner < 8; ++corner) {
        const qreal angle = std::numbers::pi / 8 + corner * std::numbers::pi / 4;
        octagon << QPointF(half + radius * std::cos(angle), half + radius * std::sin(angle));
    }
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawPolygon(octagon);
    const Widths width{centredWidth(side * 0.13, side), side};
    const int margin = std::max(2, static_cast<int>(std::lround(side * 0.2)));
    cutMark(painter, exclamation(side, width, margin, side - margin));
}

// A disc, or a ring of `stroke` pixels, filling the picture.
void disc(QPainter& painter, int side, qreal stroke, const QColor& tint) {
    const QPointF centre(side / 2.0, side / 2.0);
    if (stroke <= 0) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(tint);
        painter.drawEllipse(centre, side / 2.0, side / 2.0);
        return;
    }
    painter.setPen(QPen(tint, stroke));
    painter.setBrush(Qt::NoBrush);
    const qreal radius = (side - stroke) / 2;
    painter.drawEllipse(centre, radius, radius);
}

void informationRing(QPainter& painter, int side, const QColor& tint) {
    // The ring fills a square one pixel smaller than the picture when that centres a
    // 1-pixel stem; its top and left edges stay on whole pixels.
    const Widths width = widths(side, 0.1);
    const int box = width.shape;
    const qreal stroke = std::max(1.0, side * 0.08);
    const qreal radius = (box - stroke) / 2;
    painter.setPen(QPen(tint, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(QPointF(box / 2.0, box / 2.0), radius, radius);
    const int gap = std::max(1, static_cast<int>(std::lround(box * 0.07)));
    const int dotTop = static_cast<int>(std::lround(box * 0.22));
    const int dot = width.mark;
    const int stemTop = dotTop + dot + gap;
    const int stemBottom = static_cast<int>(std::lround(box * 0.78));
    const int left = (box - width.mark) / 2;
    paintMark(
        painter,
        {QRect(left, stemTop, width.mark, std::max(1, stemBottom - stemTop)), QRect(left, dotTop, width.mark, dot)},
        tint);
}

void tick(QPainter& painter, int side, const QColor& colour) {
    const qreal s = side;
    QPainterPath path;
    path.moveTo(s * 0.29, s * 0.52);
    path.lineTo(s * 0.44, s * 0.67);
    path.lineTo(s * 0.72, s * 0.35);
    painter.setPen(QPen(colour, std::max(1.4, s * 0.11), Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(path);
}

void doneDisc(QPainter& painter, int side, bool filled, const QColor& tint) {
    if (filled) {
        disc(painter, side, 0, tint);
        painter.save();
        painter.setCompositionMode(QPainter::CompositionMode_Clear);
        tick(painter, side, Qt::black);
        painter.restore();
        return;
    }
    disc(painter, side, std::max(1.0, side * 0.08), tint);
    tick(painter, side, tint);
}

// A closed padlock: a body in whole pixels under a round shackle. The theme's 16-pixel
// drawing scaled to the 9 and 12 pixels the lock is used at puts its edges on half pixels
// and turns the shackle into a grey smudge.
void padlock(QPainter& painter, int side, const QColor& tint) {
    const int bodyWidth = centredWidth(side * 0.72, side);
    const int bodyHeight = std::max(3, static_cast<int>(std::lround(side * 0.5)));
    const int bodyTop = side - bodyHeight;
    const QRectF body((side - bodyWidth) / 2.0, bodyTop, bodyWidth, bodyHeight);
    const qreal corner = side >= 16 ? side * 0.08 : 0.0;
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawRoundedRect(body, corner, corner);
    const int stroke = std::max(1, static_cast<int>(std::lround(side * 0.12)));
    const int shackleWidth = bodyWidth - 2 * std::max(1, static_cast<int>(std::lround(side * 0.1)));
    const qreal left = (side - shackleWidth) / 2.0;
    const qreal radius = (shackleWidth - stroke) / 2.0;
    // The arch's top stroke lies on whole rows.
    const qreal arcCentre = std::lround(side * 0.04) + stroke / 2.0 + radius;
    // The legs as rectangles keep their columns crisp; only the arch is curved. They reach
    // a pixel into it so no seam shows where they meet.
    const qreal legTop = arcCentre - 1;
    painter.drawRect(QRectF(left, legTop, stroke, bodyTop - legTop));
    painter.drawRect(QRectF(left + shackleWidth - stroke, legTop, stroke, bodyTop - legTop));
    QPainterPath arch;
    const QRectF round(left + stroke / 2.0, arcCentre - radius, 2 * radius, 2 * radius);
    arch.arcMoveTo(round, 180);
    arch.arcTo(round, 180, -180);
    painter.setPen(QPen(tint, stroke, Qt::SolidLine, Qt::FlatCap));
    painter.setBrush(Qt::NoBrush);
    painter.drawPath(arch);
}

// The clear mark, a filled disc with a cross cut out of it ("edit-clear" is a backspace
// key in most themes, "window-close" a bare cross, and Breeze's disc turns into a ring at
// larger sizes).
void clearMark(QPainter& painter, int side, const QColor& tint) {
    const qreal diameter = side * 0.92;
    const QPointF centre(side / 2.0, side / 2.0);
    painter.setPen(Qt::NoPen);
    painter.setBrush(tint);
    painter.drawEllipse(centre, diameter / 2, diameter / 2);
    const qreal arm = diameter * 0.2;
    painter.save();
    painter.setPen(QPen(Qt::black, std::max(1.5, diameter * 0.12), Qt::SolidLine, Qt::RoundCap));
    painter.setCompositionMode(QPainter::CompositionMode_Clear);
    painter.drawLine(centre + QPointF(-arm, -arm), centre + QPointF(arm, arm));
    painter.drawLine(centre + QPointF(-arm, arm), centre + QPointF(arm, -arm));
    painter.restore();
}

enum class Shape { none, warningFilled, warningOutline, stop, information, doneFilled, doneOutline, clear, lock };

Shape shapeOf(const QString& symbol) {
    static const struct {
        const char* symbol;
        Shape shape;
    } shapes[] = {
        {"checkmark.circle", Shape::doneOutline},
        {"checkmark.circle.fill", Shape::doneFilled},
        {"exclamationmark.octagon.fill", Shape::stop},
        {"exclamationmark.triangle", Shape::warningOutline},
        {"exclamationmark.triangle.fill", Shape::warningFilled},
        {"info.circle", Shape::information},
        {"lock.fill", Shape::lock},
        {"xmark.circle.fill", Shape::clear},
    };
    for (const auto& entry : shapes) {
        if (symbol == QLatin1String(entry.symbol)) return entry.shape;
    }
    return Shape::none;
}

}  // namespace

bool drawn(const QString& symbol) {
    return shapeOf(symbol) != Shape::none;
}

QImage draw(const QString& symbol, int pixels, const QColor& translucentTint) {
    const Shape shape = shapeOf(symbol);
    if (shape == Shape::none || pixels <= 0) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    // Parts overlap (a rounded outline over its fill, a shackle's legs under its arch), so
    // they are drawn opaque and the tint's transparency is applied to the whole once.
    QColor tint = translucentTint;
    tint.setAlpha(255);
    switch (shape) {
        case Shape::warningFilled:
        case Shape::warningOutline:
            warningTriangle(painter, pixels, shape == Shape::warningFilled, tint);
            break;
        case Shape::stop:
            stopOctagon(painter, pixels, tint);
            break;
        case Shape::information:
            informationRing(painter, pixels, tint);
            break;
        case Shape::doneFilled:
        case Shape::doneOutline:
            doneDisc(painter, pixels, shape == Shape::doneFilled, tint);
            break;
        case Shape::clear:
            clearMark(painter, pixels, tint);
            break;
        case Shape::lock:
            padlock(painter, pixels, tint);
            break;
        case Shape::none:
            break;
    }
    if (translucentTint.alpha() < 255) {
        painter.setCompositionMode(QPainter::CompositionMode_DestinationIn);
        painter.fillRect(image.rect(), QColor(0, 0, 0, translucentTint.alpha()));
    }
    painter.end();
    return image;
}

QImage drawStandIn(int pixels, const QColor& translucentTint) {
    if (pixels <= 0) return {};
    QImage image(pixels, pixels, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter painter(&image);
    painter.setRenderHint(QPainter::Antialiasing);
    const qreal stroke = std::max(1.0, pixels * 0.1);
    const QPointF centre(pixels / 2.0, pixels / 2.0);
    const qreal radius = pixels * 0.42 - stroke / 2;
    painter.setPen(QPen(translucentTint, stroke));
    painter.setBrush(Qt::NoBrush);
    painter.drawEllipse(centre, radius, radius);
    painter.setPen(Qt::NoPen);
    painter.setBrush(translucentTint);
    const qreal dot = std::max(1.0, pixels * 0.12);
    painter.drawEllipse(centre, dot, dot);
    painter.end();
    return image;
}

}  // namespace korvane::SymbolShapes
