#include "popover/tab_bar.h"

#include <QAbstractButton>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/type_scale.h"

namespace korvane {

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
        return {metrics.height() * 2 + metrics.horizontalAdvance(text()), metrics.height() + 10};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor accent = Colors::of(Tone::accent, palette());
        const QColor ink = isChecked() ? Colors::readableText(accent) : Colors::primaryText(palette());
        const QFont font = TypeScale::font(TextStyle::callout, isChecked() ? QFont::DemiBold : QFont::Normal);
        const QFontMetrics metrics(font);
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
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(2);
    for (const PopoverTab tab : allPopoverTabs) {
        auto* cell = new Cell(tab, this);
        cell->setChecked(tab == selection_);
        layout->addWidget(cell, 1);
        connect(cell, &QAbstractButton::clicked, this, [this, tab] {
            setSelection(tab);
            emit selected(tab);
        });
        cells_.push_back(cell);
    }
    glide_ = new QVariantAnimation(this);
    glide_->setDuration(250);
    glide_->setEasingCurve(QEasingCurve::OutCubic);
    connect(glide_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        highlight_ = value.toRectF();
        update();
    });
}

QAbstractButton* TabBar::button(PopoverTab tab) const {
    return cells_[static_cast<std::size_t>(tab)];
}

QRectF TabBar::cellRect(PopoverTab tab) const {
    return QRectF(button(tab)->geometry());
}

void TabBar::setSelection(PopoverTab tab) {
    for (std::size_t i = 0; i < cells_.size(); ++i) cells_[i]->setChecked(allPopoverTabs[i] == tab);
    if (tab == selection_) return;
    selection_ = tab;
    glide_->stop();
    if (isVisible() && !highlight_.isEmpty()) {
        glide_->setStartValue(highlight_);
        glide_->setEndValue(cellRect(tab));
        glide_->start();
    } else {
        highlight_ = cellRect(tab);
        update();
    }
}

void TabBar::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    glide_->stop();
    // The cells are placed once the layout has run.
    QMetaObject::invokeMethod(
        this,
        [this] {
            highlight_ = cellRect(selection_);
            update();
        },
        Qt::QueuedConnection);
    highlight_ = cellRect(selection_);
}

void TabBar::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QColor track = Colors::secondaryText(palette());
    track.setAlphaF(0.14f);
    QPainterPath background;
    background.addRoundedRect(QRectF(rect()), 9, 9);
    painter.fillPath(background, track);
    if (!highlight_.isEmpty()) {
        QPainterPath highlight;
        highlight.addRoundedRect(highlight_, 7, 7);
        painter.fillPath(highlight, Colors::of(Tone::accent, palette()));
    }
}

}  // namespace korvane
