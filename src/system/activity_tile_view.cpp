/*
 * A card that shows one live measurement: a heading with a symbol and title, a large value on one
 * line, a chart widget handed in by the caller, and a detail of at most two lines below. The
 * setters leave a label untouched when its text has not changed, so repeated samples with the same
 * text do no work. setValue and resizeEvent both call fitValue, which shrinks the value's font
 * down to 70 % to keep it on one line; anything still too wide is elided.
 */
#include "system/activity_tile_view.h"

#include <QFontMetricsF>
#include <QHBoxLayout>

#include <algorithm>

#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

ActivityTileView::ActivityTileView(const QString& title, const QString& symbol, QWidget* chart, QWidget* parent)
    : Card(14, parent),
      symbol_(new SymbolIcon(symbol, 11, Tone::secondary)),
      title_(new TextLabel(title, TextStyle::subheadline, Tone::secondary)),
      value_(new TextLabel(QString(), TextStyle::title2, Tone::primary)),
      chart_(chart),
      detail_(new TextLabel(QString(), TextStyle::caption, Tone::secondary)) {
    setObjectName(QStringLiteral("tile"));
    setAccessibleName(title);
    setMinimumHeight(minimumHeight);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    title_->setObjectName(QStringLiteral("title"));
    title_->setTextStyle(TextStyle::subheadline, QFont::DemiBold);
    value_->setObjectName(QStringLiteral("value"));
    value_->setTextStyle(TextStyle::title2, QFont::DemiBold);
    // The Ignored policy stops a long value from widening the tile; its width comes from the
    // layout, and fitValue measures the text against that width.
    value_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    // Still too wide once shrunk as far as it may, it ends in an ellipsis rather than cut.
    value_->setElide(Qt::ElideRight);
    detail_->setObjectName(QStringLiteral("detail"));
    detail_->setMaxLines(2);
    // The chart is reparented into the card and kept at a fixed height, so every tile's chart area
    // is the same size.
    chart_->setParent(this);
    chart_->setFixedHeight(chartHeight);
    chart_->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);

    body()->setSpacing(8);
    auto* heading = new QHBoxLayout;
    heading->setSpacing(4);
    heading->addWidget(symbol_, 0, Qt::AlignVCenter);
    heading->addWidget(title_, 0, Qt::AlignVCenter);
    heading->addStretch(1);
    body()->addLayout(heading);
    body()->addWidget(value_);
    body()->addWidget(chart_);
    body()->addWidget(detail_);
    body()->addStretch(1);
}

void ActivityTileView::setValue(const QString& value) {
    // Returning early also skips fitValue, since the same text needs the same font.
    if (value == value_->fullText()) return;
    value_->setFullText(value);
    fitValue();
}

void ActivityTileView::setDetail(const QString& detail) {
    if (detail != detail_->fullText()) detail_->setFullText(detail);
}

void ActivityTileView::setSymbol(const QString& symbol) {
    if (symbol != symbol_->symbol()) symbol_->setSymbol(symbol);
}

QString ActivityTileView::title() const {
    return title_->fullText();
}

QString ActivityTileView::value() const {
    return value_->fullText();
}

QString ActivityTileView::detail() const {
    return detail_->fullText();
}

QString ActivityTileView::symbol() const {
    return symbol_->symbol();
}

void ActivityTileView::resizeEvent(QResizeEvent* event) {
    Card::resizeEvent(event);
    // The room for the value changes with the tile's width, so the font is worked out again.
    fitValue();
}

// One line always: a value wider than the tile shrinks, but never below 70 %.
void ActivityTileView::fitValue() {
    // It starts from the full-size font each time, so a tile that grows gets its full size back.
    // With room 180 and needed 200 the factor is 0.9; with room 100 the factor would be 0.5 but is
    // held at 0.7. A label not yet laid out (room 0) keeps the full size.
    QFont font = TypeScale::figures(TypeScale::font(TextStyle::title2, QFont::DemiBold));
    const double room = value_->width();
    const double needed = QFontMetricsF(font).horizontalAdvance(value_->fullText());
    if (room > 0 && needed > room) {
        const double factor = std::max(0.7, room / needed);
        font.setPointSizeF(font.pointSizeF() * factor);
    }
    // The font is set only when it differs, avoiding a relayout on every sample.
    if (font != value_->font()) value_->setFont(font);
}

}  // namespace korvane
