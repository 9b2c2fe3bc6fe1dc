#include "ui/text_label.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>

namespace korvane {

TextLabel::TextLabel(const QString& text, TextStyle style, Tone tone, QWidget* parent)
    : QLabel(parent), fullText_(text), tone_(tone) {
    setTextFormat(Qt::PlainText);
    setFont(TypeScale::font(style));
    applyColour();
    applyText();
}

void TextLabel::setFullText(const QString& text) {
    fullText_ = text;
    applyText();
    updateGeometry();
}

void TextLabel::setTextStyle(TextStyle style, QFont::Weight weight) {
    setFont(TypeScale::font(style, weight));
}

void TextLabel::setTextStyle(TextStyle style) {
    setFont(TypeScale::font(style));
}

void TextLabel::setTone(Tone tone) {
    tone_ = tone;
    fixedColour_ = QColor();
    applyColour();
}

void TextLabel::setFixedColor(const QColor& colour) {
    fixedColour_ = colour;
    applyColour();
}

void TextLabel::setElide(Qt::TextElideMode mode) {
    elide_ = mode;
    const bool elide = mode != Qt::ElideNone;
    if (elide) setWordWrap(false);
    setSizePolicy(elide ? QSizePolicy::Ignored : QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    applyText();
    updateGeometry();
}

void TextLabel::setMaxLines(int lines) {
    maxLines_ = lines;
    setWordWrap(true);
    // Top-aligned, so what the height cuts off is the end of the text.
    setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    applyLineLimit();
}

QSize TextLabel::minimumSizeHint() const {
    if (elide_ == Qt::ElideNone) return QLabel::minimumSizeHint();
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, QLabel::minimumSizeHint().height()};
}

QSize TextLabel::sizeHint() const {
    if (elide_ == Qt::ElideNone) return QLabel::sizeHint();
    const QFontMetrics metrics(font());
    return {metrics.horizontalAdvance(fullText_) + 2, metrics.height()};
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (applying_) return;
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) applyColour();
    if (event->type() == QEvent::FontChange) {
        applyText();
        applyLineLimit();
    }
}

void TextLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    if (elide_ != Qt::ElideNone) applyText();
}

void TextLabel::applyColour() {
    // Setting the palette raises PaletteChange again; the guard keeps that from looping.
    applying_ = true;
    QPalette own = palette();
    // The text colour comes from the surroundings, never from this label's own palette,
    // which holds the colour set last time.
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette(this);
    own.setColor(QPalette::WindowText, fixedColour_.isValid() ? fixedColour_ : Colors::of(tone_, inherited));
    setPalette(own);
    applying_ = false;
}

void TextLabel::applyText() {
    if (elide_ == Qt::ElideNone) {
        if (text() != fullText_) QLabel::setText(fullText_);
        return;
    }
    const QString shown = fontMetrics().elidedText(fullText_, elide_, std::max(width(), 1));
    if (text() != shown) QLabel::setText(shown);
}

void TextLabel::applyLineLimit() {
    if (maxLines_ <= 0) {
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    const QFontMetrics metrics(font());
    setMaximumHeight(metrics.lineSpacing() * maxLines_ + contentsMargins().top() + contentsMargins().bottom());
}

}  // namespace korvane
