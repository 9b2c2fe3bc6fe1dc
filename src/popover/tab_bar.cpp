/*
 * Builds the popover's tab bar from one private Cell button per tab, added in allPopoverTabs order
 * so that a cell's place in cells_ equals its tab's enum value. Clicks and the arrow, Home and End
 * keys all go through choose, which calls setSelection and then emits selected. setSelection
 * checks the matching cell, tells a screen reader and moves highlight_, the rounded accent
 * rectangle that paintEvent draws behind the selected cell. glide_ animates highlight_ between
 * cell geometries while the bar is visible, and resizeEvent snaps it back to the selected cell
 * once the layout has placed the cells.
 */
#include "popover/tab_bar.h"

#include <QAbstractButton>
#include <QAccessible>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>

#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// Index of the final tab, used to clamp arrow moves and, plus one, as the count that cycled wraps
// by; with four tabs it is 3.
constexpr int lastIndex = static_cast<int>(allPopoverTabs.size()) - 1;

// Keys that press a button elsewhere; on the bar the selected tab already shows.
bool isPress(const QKeyEvent* event) {
    // Any modifier other than the keypad one makes the key not a press, so Shift+Space and the
    // like pass on untouched.
    if (event->modifiers() & ~Qt::KeypadModifier) return false;
    switch (event->key()) {
        case Qt::Key_Space:
        case Qt::Key_Return:
        case Qt::Key_Enter:
        case Qt::Key_Select:
            return true;
        default:
            return false;
    }
}

}  // namespace

// A checkable button that draws its tab's symbol and title centred, with no frame; it never takes
// focus, so the bar stays the single Tab stop and draws the ring itself.
class TabBar::Cell : public QAbstractButton {
public:
    Cell(PopoverTab tab, QWidget* parent) : QAbstractButton(parent), tab_(tab) {
        setCheckable(true);
        setObjectName(QStringLiteral("tab") + PopoverTabs::title(tab));
        setText(PopoverTabs::title(tab));
        setAccessibleName(PopoverTabs::title(tab));
        setCursor(Qt::PointingHandCursor);
        setFocusPolicy(Qt::NoFocus);
    }

    QSize sizeHint() const override {
        const QFontMetrics metrics(TypeScale::font(TextStyle::callout, QFont::DemiBold));
        // Twice the line height plus the title's advance, e.g. a 14 px line and a 50 px title give
        // 78 px; the height is one line plus 10 px.
        return {metrics.height() * 2 + metrics.horizontalAdvance(text()), metrics.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Colors::of(Tone::accent, palette());
        // On the checked cell the ink is a colour readable over the accent highlight; otherwise it
        // is the ordinary primary text colour.
        const QColor ink = isChecked() ? Colors::readableText(accent) : Colors::primaryText(palette());
        const QFont font = TypeScale::font(TextStyle::callout, isChecked() ? QFont::DemiBold : QFont::Normal);
        const QFontMetrics metrics(font);
        // The symbol is a square as tall as the font's ascent, and symbol, gap and title are
        // centred as one group: a 12 px ascent and 60 px title in a 100 px cell start at (100 −
        // 77) / 2 = 11.
        const int symbol = metrics.ascent();
        const int gap = 5;
        const int width = symbol + gap + metrics.horizontalAdvance(text());
        const int left = (this->width() - width) / 2;
        const int top = (height() - symbol) / 2;
        painter.drawPixmap(QRect(left, top, symbol, symbol),
                           Icons::pixmap(PopoverTabs::symbol(tab_), symbol, ink, devicePixelRatioF()));
        painter.setFont(font);
        painter.setPen(ink);
        painter.drawText(QRect(left + symbol + gap, 0, width, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
    }

private:
    PopoverTab tab_;
};

TabBar::TabBar(PopoverTab selection, QWidget* parent) : QWidget(parent), selection_(selection) {
    setObjectName(QStringLiteral("tabBar"));
    setAccessibleName(QStringLiteral("Tabs"));
    setFocusPolicy(Qt::TabFocus);
    KitStyle::setDrawsOwnFocusRing(this);
    // Every cell is added with stretch 1, so the cells share the width equally whatever their
    // titles.
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    for (const PopoverTab tab : allPopoverTabs) {
        auto* cell = new Cell(tab, this);
        cell->setChecked(tab == selection_);
        layout->addWidget(cell, 1);
        // Each click goes through choose, so it both moves the highlight and emits selected.
        connect(cell, &QAbstractButton::clicked, this, [this, tab] { choose(tab); });
        cells_.push_back(cell);
    }
    // glide_ interpolates QRectF values; each step stores the rectangle in highlight_ and
    // repaints, which is all that moves the highlight.
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(250);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlight_ = value.toRectF();
        update();
    });
}

QAbstractButton* TabBar::button(PopoverTab tab) const {
    // Indexing by the enum value works because the constructor pushed the cells in allPopoverTabs
    // order.
    return cells_[static_cast<std::size_t>(tab)];
}

PopoverTab TabBar::cycled(PopoverTab tab, int steps) {
    const int count = lastIndex + 1;
    // Adding count before the second modulo makes negative steps wrap: with 4 tabs, tab 0 and
    // steps −1 give ((−1 % 4) + 4) % 4 = 3, the last tab.
    const int index = ((static_cast<int>(tab) + steps) % count + count) % count;
    return allPopoverTabs[static_cast<std::size_t>(index)];
}

void TabBar::choose(PopoverTab tab) {
    // The selection changes before the signal, so a handler reading selection() already sees the
    // new tab.
    setSelection(tab);
    emit selected(tab);
}

QRectF TabBar::cellRect(PopoverTab tab) const {
    return QRectF(button(tab)->geometry());
}

void TabBar::setSelection(PopoverTab tab) {
    // Check states are set even when the tab is unchanged, because a click on the already selected
    // checkable cell has just unchecked it.
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->setChecked(allPopoverTabs[i] == tab);
    if (tab == selection_) return;
    selection_ = tab;
    announceSelection();
    glide_->stop();
    // Glides only when the bar is shown and the highlight was placed before; otherwise, as before
    // the first resize, it jumps straight to the cell.
    if (isVisible() && !highlight_.isEmpty()) {
        glide_->setStartValue(highlight_);
        glide_->setEndValue(cellRect(tab));
        glide_->start();
    } else {
        highlight_ = cellRect(tab);
        update();
    }
}

// A screen reader follows the selected cell as the keyboard's place, as it does in Qt's
// own tab bars.
void TabBar::announceSelection() {
    // Only a focused bar reports the selected cell as focused, so selections made while the bar
    // has no focus leave the screen reader where it is.
    if (!hasFocus()) return;
    QAccessibleEvent focus(button(selection_), QAccessible::Focus);
    QAccessible::updateAccessibility(&focus);
}

bool TabBar::event(QEvent* event) {
    // Return and Space reach the bar itself, so no shortcut of the window acts on them.
    if (event->type() == QEvent::ShortcutOverride && isPress(static_cast<QKeyEvent*>(event))) {
        // Accepting the override makes Qt deliver these keys as a key press to the bar, where
        // keyPressEvent swallows them.
        event->accept();
        return true;
    }
    return QWidget::event(event);
}

void TabBar::keyPressEvent(QKeyEvent* event) {
    // Space, Return, Enter and Select do nothing here: the selected tab is already shown.
    if (isPress(event)) return;
    // Keys with modifiers are left to QWidget, which ignores them so that they reach the parent
    // widgets.
    if (event->modifiers() & ~Qt::KeypadModifier) {
        QWidget::keyPressEvent(event);
        return;
    }
    // Arrows go as far as the last tab, without going round, as in Qt's own tab bars.
    const int index = static_cast<int>(selection_);
    // In a right-to-left layout the first tab sits on the right, so Left moves forward and Right
    // back.
    const int forward = layoutDirection() == Qt::RightToLeft ? -1 : 1;
    int to = index;
    switch (event->key()) {
        case Qt::Key_Left:
            to = index - forward;
            break;
        case Qt::Key_Right:
            to = index + forward;
            break;
        case Qt::Key_Home:
            to = 0;
            break;
        case Qt::Key_End:
            to = lastIndex;
            break;
        default:
            QWidget::keyPressEvent(event);
            return;
    }
    // Clamping keeps arrows from going round: Right on the last tab chooses it again, and choose
    // still emits selected for it.
    choose(allPopoverTabs[static_cast<std::size_t>(std::clamp(to, 0, lastIndex))]);
}

void TabBar::focusInEvent(QFocusEvent* event) {
    QWidget::focusInEvent(event);
    announceSelection();
}

void TabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // A running glide would finish on the old geometry, so it is stopped first.
    glide_->stop();
    // The cells are placed once the layout has run.
    QMetaObject::invokeMethod(
        this,
        [this] {
            highlight_ = cellRect(selection_);
            update();
        },
        Qt::QueuedConnection);
    // Set at once too, so a paint before the queued call has a rectangle to draw; the queued call
    // corrects it after the layout has moved the cells.
    highlight_ = cellRect(selection_);
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = Colors::secondaryText(palette());
    // The track is the secondary text colour at 14% opacity.
    track.setAlphaF(0.14f);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 9, 9);
    painter.fillPath(background, track);
    if (!highlight_.isEmpty()) {
        QPainterPath highlight;
        highlight.addRoundedRect(highlight_, 7, 7);
        painter.fillPath(highlight, Colors::of(Tone::accent, palette()));
        // The bar is one stop: the ring goes round the selected cell, and glides with it.
        if (KitStyle::showsFocusRing(this)) {
            // The ring colour is chosen against what the track looks like on screen: the window
            // colour blended with the track by the track's alpha.
            const QColor ground = Colors::mix(palette().color(QPalette::Window), track, track.alphaF());
            KitStyle::drawFocusRing(&painter, highlight_, 7, KitStyle::focusRingColour(palette(), ground));
        }
    }
}

}  // namespace korvane
