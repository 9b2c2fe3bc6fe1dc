/*
 * Each segment gets an invisible SegmentButton laid over an equal slice of the width, while the
 * control itself paints the track, hover tints, separators, the chosen fill and every label.
 * Clicks on those buttons and the arrow keys both go through choose(), which keeps current_ and
 * the checked button in step and emits currentIndexChanged. Only user actions also emit activated.
 * segmentRect() is the one source of geometry for both hit areas and painting, so placeButtons()
 * has to run again whenever the size or layout direction changes, or clicks would land on the
 * wrong segment.
 */
#include "ui/segmented_control.h"

#include <QAbstractButton>
#include <QEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>

#include <algorithm>
#include <cmath>

#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

constexpr int textPadding = 10;     // each side of a title
constexpr int symbolPadding = 8;    // each side of a symbol
constexpr int verticalPadding = 4;  // above and below the text
// Floor for the control's height in sizeHint(), however small the font.
constexpr int smallestHeight = 22;
// Also handed to the focus ring, so the ring follows the same corners as the track.
constexpr qreal radius = 6;
constexpr int knobInset = 2;  // the chosen fill sits this far inside the track

// The segment's hit area and its entry in the accessibility tree; the control draws it,
// so that track, separators and the chosen fill come from one place.
class SegmentButton : public QAbstractButton {
public:
    // titleShown is false for a segment with a symbol, so its button gets no text and only carries
    // the title as accessible name.
    SegmentButton(const QString& title, bool titleShown, QWidget* parent) : QAbstractButton(parent) {
        // A segment that shows a symbol has no text: its title is its name and tool tip.
        if (titleShown) setText(title);
        setAccessibleName(title);
        setCheckable(true);
        // Auto-exclusive buttons under one parent uncheck each other, and the checked one stays
        // checked when clicked again; it still emits clicked, which the constructor turns into
        // activated.
        setAutoExclusive(true);
        // Keyboard focus stays on the control, which handles the arrow keys itself as a single tab
        // stop.
        setFocusPolicy(Qt::NoFocus);
        setAttribute(Qt::WA_Hover);
    }

protected:
    // Draws nothing, so the control's painting underneath shows through the button's area.
    void paintEvent(QPaintEvent*) override {}
};

}  // namespace

SegmentedControl::SegmentedControl(const QList<Segment>& segments, QWidget* parent)
    : QWidget(parent), segments_(segments) {
    setFocusPolicy(Qt::StrongFocus);
    KitStyle::setFocusRingRadius(this, radius);
    setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Fixed);
    for (int index = 0; index < count(); ++index) {
        auto* button = new SegmentButton(segments_[index].title, segments_[index].symbol.isEmpty(), this);
        if (!segments_[index].symbol.isEmpty()) button->setToolTip(segments_[index].title);
        // choose() returns false when the clicked segment is already chosen, but activated is
        // emitted regardless, so a repeated choice is still reported.
        connect(button, &QAbstractButton::clicked, this, [this, index] {
            choose(index);
            emit activated(index);
        });
        buttons_.append(button);
    }
    // With no segments current_ is -1; painting skips the chosen fill and choose() rejects every
    // index.
    current_ = segments_.isEmpty() ? -1 : 0;
    if (current_ >= 0) buttons_[current_]->setChecked(true);
    placeButtons();
}

// Delegates with one symbol-less segment per title, so every title is drawn as text.
SegmentedControl::SegmentedControl(const QStringList& titles, QWidget* parent)
    : SegmentedControl(
          [&titles] {
              QList<Segment> segments;
              for (const QString& title : titles) segments.append({title, QString()});
              return segments;
          }(),
          parent) {}

QString SegmentedControl::title(int index) const {
    return index >= 0 && index < count() ? segments_[index].title : QString();
}

void SegmentedControl::setCurrentIndex(int index) {
    choose(index);
}

QAbstractButton* SegmentedControl::segment(int index) const {
    return index >= 0 && index < count() ? buttons_[index] : nullptr;
}

bool SegmentedControl::choose(int index) {
    // Rejecting the current index means currentIndexChanged fires only on a real change; checking
    // the new button unchecks the old one through auto-exclusivity.
    if (index < 0 || index >= count() || index == current_) return false;
    current_ = index;
    buttons_[index]->setChecked(true);
    update();
    emit currentIndexChanged(index);
    return true;
}

int SegmentedControl::symbolSide() const {
    // At least 1 pixel, so a zero type scale still asks Icons for a drawable size.
    return std::max(1, TypeScale::pixels(16));
}

int SegmentedControl::naturalSegmentWidth() const {
    const QFontMetrics metrics(font());
    int widest = 0;
    for (const Segment& entry : segments_) {
        // The widest segment sets the width for all of them: titles 40 and 60 pixels wide give 60
        // + 2 * 10 = 80 per segment.
        widest = std::max(widest, entry.symbol.isEmpty() ? metrics.horizontalAdvance(entry.title) + 2 * textPadding
                                                         : symbolSide() + 2 * symbolPadding);
    }
    return widest;
}

QSize SegmentedControl::sizeHint() const {
    const QFontMetrics metrics(font());
    const bool symbols =
        std::any_of(segments_.begin(), segments_.end(), [](const Segment& entry) { return !entry.symbol.isEmpty(); });
    // Text height plus 4 above and below, never under 22; a symbol may raise it further.
    int tall = std::max(smallestHeight, metrics.height() + 2 * verticalPadding);
    if (symbols) tall = std::max(tall, symbolSide() + 2 * verticalPadding);
    // With no segments naturalSegmentWidth() is 0, so the hint is 0 wide.
    return {std::max(1, count()) * naturalSegmentWidth(), tall};
}

QSize SegmentedControl::minimumSizeHint() const {
    // The control never asks to be smaller than its natural size, matching its fixed size policy.
    return sizeHint();
}

// Equal shares of the width; the pixels that do not divide go to the first segments.
QRect SegmentedControl::segmentRect(int index) const {
    const int n = std::max(1, count());
    const int share = width() / n;
    const int extra = width() % n;
    // For width 100 and three segments: share 33, extra 1, so segment 0 spans 0 to 33 (34 wide),
    // segment 1 starts at 34 and segment 2 at 67, each 33 wide.
    const int position = index * share + std::min(index, extra);
    const int segmentWidth = share + (index < extra ? 1 : 0);
    QRect area(position, 0, segmentWidth, height());
    // Right to left, the first segment sits at the right edge.
    if (layoutDirection() == Qt::RightToLeft) area.moveLeft(width() - area.right() - 1);
    return area;
}

void SegmentedControl::placeButtons() {
    for (int index = 0; index < count(); ++index) buttons_[index]->setGeometry(segmentRect(index));
}

void SegmentedControl::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    const QPalette& colours = palette();
    const bool enabled = isEnabled();
    const QPalette::ColorGroup group = enabled ? QPalette::Active : QPalette::Disabled;
    const QColor text = colours.color(group, QPalette::WindowText);
    // The control surface in light; in dark one step deeper, so that the accent fill of
    // the chosen segment keeps 3:1 against the others there too.
    const QColor track = Colors::surface(Colors::isDark(colours) ? 1 : 2, colours);
    const QColor accent = colours.color(group, QPalette::Highlight);
    const QColor separator = Colors::separator(colours);

    // The half-pixel inset puts the 1-pixel outline on pixel centres, so it draws crisp.
    const QRectF outline = QRectF(rect()).adjusted(0.5, 0.5, -0.5, -0.5);
    // Clamped to half the height, so a short control becomes a pill rather than folding its
    // corners.
    const qreal corner = std::min(radius, outline.height() / 2);
    QPainterPath shape;
    shape.addRoundedRect(outline, corner, corner);
    painter.fillPath(shape, track);
    // The outline stands 3:1 from the surface, so the control reads as one.
    painter.setPen(QPen(
        enabled ? Colors::controlEdge(colours)
                : Colors::mix(Colors::controlEdge(colours), colours.color(QPalette::Active, QPalette::Window), 0.5),
        1));
    painter.drawPath(shape);

    // Hover and press tint the segment under the pointer, clipped to the track.
    painter.save();
    painter.setClipPath(shape);
    for (int index = 0; index < count(); ++index) {
        // The chosen segment has its own fill, and a disabled control shows no hover or press.
        if (index == current_ || !enabled) continue;
        const QAbstractButton* button = buttons_[index];
        if (!button->underMouse() && !button->isDown()) continue;
        // Press tints twice as strongly as hover: 16% of the text colour against 8%.
        painter.fillRect(segmentRect(index), Colors::mix(track, text, button->isDown() ? 0.16 : 0.08));
    }
    painter.restore();

    // Hairlines between two segments that are not chosen.
    for (int index = 0; index + 1 < count(); ++index) {
        // A separator beside the chosen segment would show against its fill, so only pairs of
        // unchosen segments get one.
        if (index == current_ || index + 1 == current_) continue;
        // Right to left, the boundary is the left edge of the earlier segment.
        const qreal x =
            layoutDirection() == Qt::RightToLeft ? segmentRect(index).left() : segmentRect(index + 1).left();
        painter.setPen(QPen(separator, 1));
        // The line sits on the pixel centre and stops 6 pixels short of the top and bottom edges.
        painter.drawLine(QPointF(x + 0.5, 6), QPointF(x + 0.5, height() - 6));
    }

    if (current_ >= 0) {
        const QRectF knob = QRectF(segmentRect(current_)).adjusted(knobInset, knobInset, -knobInset, -knobInset);
        // Shrinking the corner by the inset keeps the fill's curve parallel to the track's.
        const qreal knobCorner = std::max<qreal>(0, corner - knobInset);
        QPainterPath fill;
        fill.addRoundedRect(knob, knobCorner, knobCorner);
        painter.fillPath(fill, buttons_[current_]->isDown() ? accent.darker(115) : accent);
    }

    const QColor chosenInk =
        enabled ? Colors::readableText(accent) : Colors::mix(Colors::readableText(accent), accent, 0.4);
    painter.setFont(font());
    for (int index = 0; index < count(); ++index) {
        const QRect area = segmentRect(index);
        const QColor ink = index == current_ ? chosenInk : text;
        const Segment& entry = segments_[index];
        if (entry.symbol.isEmpty()) {
            const QString shown = painter.fontMetrics().elidedText(entry.title, Qt::ElideRight,
                                                                   std::max(0, area.width() - 2 * knobInset - 4));
            painter.setPen(ink);
            painter.drawText(area, Qt::AlignCenter, shown);
        } else {
            // Rendered at the device pixel ratio and centred by its device-independent size, so
            // the symbol stays sharp on high-density screens.
            const QPixmap symbol = Icons::pixmap(entry.symbol, symbolSide(), ink, devicePixelRatioF());
            const QSizeF shown = symbol.deviceIndependentSize();
            painter.drawPixmap(
                QPointF(area.x() + (area.width() - shown.width()) / 2, area.y() + (area.height() - shown.height()) / 2),
                symbol);
        }
    }
}

void SegmentedControl::keyPressEvent(QKeyEvent* event) {
    const bool mirrored = layoutDirection() == Qt::RightToLeft;
    int target = -1;
    switch (event->key()) {
        case Qt::Key_Left:
            // Left and Right follow the screen, so in a right-to-left layout they swap index
            // direction; Up and Down always follow index order.
            target = current_ + (mirrored ? 1 : -1);
            break;
        case Qt::Key_Right:
            target = current_ + (mirrored ? -1 : 1);
            break;
        case Qt::Key_Up:
            target = current_ - 1;
            break;
        case Qt::Key_Down:
            target = current_ + 1;
            break;
        case Qt::Key_Home:
            target = 0;
            break;
        case Qt::Key_End:
            target = count() - 1;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // At either end the choice stays where it is, and nothing is reported.
    const int index = std::clamp(target, 0, std::max(0, count() - 1));
    if (choose(index)) emit activated(index);
    event->accept();
}

void SegmentedControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeButtons();
}

void SegmentedControl::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    switch (event->type()) {
        case QEvent::FontChange:
            // sizeHint() depends on font metrics, so the layout has to ask for it again.
            updateGeometry();
            update();
            break;
        case QEvent::LayoutDirectionChange:
            // segmentRect() mirrors with the direction, so the buttons move to match.
            placeButtons();
            update();
            break;
        default:
            break;
    }
}

void SegmentedControl::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    update();
}

void SegmentedControl::focusOutEvent(QFocusEvent* event) {
    QWidget::focusOutEvent(event);
    update();
}

}  // namespace korvane
