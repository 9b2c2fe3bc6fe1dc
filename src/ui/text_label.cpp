/*
 * A plain-text label that keeps the whole text itself and lets QLabel show either one line elided
 * to its width or at most maxLines wrapped lines ending in an ellipsis, elision winning when both
 * are set; applyText chooses what is shown and reruns on resize, font, text and mode changes,
 * while applyColour sets the window text colour from the fixed colour or the tone against the
 * parent's palette.
 */
#include "ui/text_label.h"

#include <QApplication>
#include <QEvent>
#include <QFontMetrics>
#include <QStringList>
#include <QTextBoundaryFinder>

#include <algorithm>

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
    // An ignored horizontal policy lets the layout squeeze the label below its text width;
    // elidedText then fits whatever width it gets.
    setSizePolicy(elide ? QSizePolicy::Ignored : QSizePolicy::Preferred, sizePolicy().verticalPolicy());
    applyText();
    updateGeometry();
}

void TextLabel::setMaxLines(int lines, Qt::TextElideMode mode) {
    maxLines_ = lines;
    // ElideNone would leave cut text unmarked, so it falls back to ElideRight.
    lineLimitElide_ = mode == Qt::ElideNone ? Qt::ElideRight : mode;
    setWordWrap(true);
    // Top-aligned: the lines stand from the top whatever height the layout gives.
    setAlignment((alignment() & Qt::AlignHorizontal_Mask) | Qt::AlignTop);
    applyLineLimit();
    applyText();
    updateGeometry();
}

QSize TextLabel::minimumSizeHint() const {
    if (elide_ == Qt::ElideNone) return QLabel::minimumSizeHint();
    // Three ellipsis widths are the narrowest an eliding label may become.
    return {fontMetrics().horizontalAdvance(QStringLiteral("…")) * 3, QLabel::minimumSizeHint().height()};
}

QSize TextLabel::sizeHint() const {
    if (elide_ == Qt::ElideNone) return QLabel::sizeHint();
    const QFontMetrics metrics(font());
    // The width of the whole text on one line, plus two pixels, so the layout prefers room for all
    // of it before elision starts.
    return {metrics.horizontalAdvance(fullText_) + 2, metrics.height()};
}

int TextLabel::heightForWidth(int width) const {
    // Only a line-limited label that does not elide answers itself: the wrapped text's height,
    // capped at maxLines lines.
    if (maxLines_ <= 0 || elide_ != Qt::ElideNone) return QLabel::heightForWidth(width);
    const QMargins edges = contentsMargins();
    const int frame = edges.left() + edges.right() + 2 * margin();
    const int room = std::max(width - frame, 1);
    const int needed =
        fontMetrics()
            .boundingRect(QRect(0, 0, room, QWIDGETSIZE_MAX), Qt::TextWordWrap | Qt::TextExpandTabs, fullText_)
            .height();
    // Text that wraps to five lines with maxLines 2 asks for two lines' height plus margins; a
    // one-line text asks for one line.
    return std::min(needed, linesHeight(maxLines_)) + edges.top() + edges.bottom() + 2 * margin();
}

void TextLabel::changeEvent(QEvent* event) {
    QLabel::changeEvent(event);
    if (applying_) return;
    // After reparenting, the tone is resolved against the new parent's palette.
    if (event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange) applyColour();
    if (event->type() == QEvent::FontChange) {
        applyText();
        // A new font changes the line height, so the maximum height follows it.
        applyLineLimit();
    }
}

void TextLabel::resizeEvent(QResizeEvent* event) {
    QLabel::resizeEvent(event);
    // Both elision and the line limit depend on the width, so the shown text is recomputed at each
    // size.
    if (elide_ != Qt::ElideNone || maxLines_ > 0) applyText();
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
    QString shown = fullText_;
    if (elide_ != Qt::ElideNone) {
        shown = fontMetrics().elidedText(fullText_, elide_, std::max(width(), 1));
    } else if (maxLines_ > 0) {
        shown = limitedText();
    }
    if (text() != shown) QLabel::setText(shown);
}

QString TextLabel::limitedText() const {
    const int room = contentsRect().width() - 2 * margin();
    // Not laid out yet: the whole text, shortened once the label has its width.
    if (room <= 0 || fullText_.isEmpty()) return fullText_;
    const QFontMetrics metrics = fontMetrics();
    const int limit = linesHeight(maxLines_);
    const auto fits = [&](const QString& text) {
        const QRect needed =
            metrics.boundingRect(QRect(0, 0, room, QWIDGETSIZE_MAX), Qt::TextWordWrap | Qt::TextExpandTabs, text);
        // Width is checked too, because a single word longer than the room cannot wrap and would
        // otherwise pass.
        return needed.height() <= limit && needed.width() <= room;
    };
    if (fits(fullText_)) return fullText_;
    const QString ellipsis = QStringLiteral("…");
    // The kept ends without the spaces where they were cut, and cut between whole
    // characters: a name's emoji is two code units, an accent may follow its letter.
    QTextBoundaryFinder graphemes(QTextBoundaryFinder::Grapheme, fullText_);
    const auto boundary = [&graphemes](qsizetype at, bool back) {
        graphemes.setPosition(at);
        if (graphemes.isAtBoundary()) return at;
        const qsizetype moved = back ? graphemes.toPreviousBoundary() : graphemes.toNextBoundary();
        // With no boundary in that direction the position is kept as it stands.
        return moved < 0 ? at : moved;
    };
    const auto head = [&](qsizetype count) {
        QString kept = fullText_.left(boundary(count, true));
        while (!kept.isEmpty() && kept.back().isSpace()) kept.chop(1);
        return kept;
    };
    const auto tail = [&](qsizetype count) {
        QString kept = fullText_.mid(boundary(fullText_.size() - count, false));
        while (!kept.isEmpty() && kept.front().isSpace()) kept.remove(0, 1);
        return kept;
    };
    const auto shortened = [&](qsizetype kept) {
        // The head takes the odd character: 7 kept characters become 4 before the ellipsis and 3
        // after it.
        if (lineLimitElide_ == Qt::ElideMiddle) return head((kept + 1) / 2) + ellipsis + tail(kept / 2);
        if (lineLimitElide_ == Qt::ElideLeft) return ellipsis + tail(kept);
        return head(kept) + ellipsis;
    };
    // The most characters that still fit: what fits only grows with fewer of them.
    qsizetype low = 0;
    // Starts one short of the whole text, which is known not to fit; low 0 is the bare ellipsis,
    // the result when nothing else fits.
    qsizetype high = fullText_.size() - 1;
    while (low < high) {
        // Rounding up keeps low = middle from repeating the same step, so the search always ends.
        const qsizetype middle = (low + high + 1) / 2;
        if (fits(shortened(middle))) {
            low = middle;
        } else {
            high = middle - 1;
        }
    }
    return shortened(low);
}

int TextLabel::linesHeight(int lines) const {
    QStringList rows;
    // As many one-character rows as lines, measured together, so the spacing between lines counts
    // as it does for real text.
    for (int line = 0; line < lines; ++line) rows.append(QStringLiteral("X"));
    return fontMetrics()
        .boundingRect(QRect(0, 0, QWIDGETSIZE_MAX, QWIDGETSIZE_MAX), 0, rows.join(QLatin1Char('\n')))
        .height();
}

void TextLabel::applyLineLimit() {
    // Zero or fewer lines means no limit, so any maximum height set earlier is lifted.
    if (maxLines_ <= 0) {
        setMaximumHeight(QWIDGETSIZE_MAX);
        return;
    }
    // As tall as that many lines are drawn: the last line's descenders too.
    setMaximumHeight(linesHeight(maxLines_) + contentsMargins().top() + contentsMargins().bottom() + 2 * margin());
}

}  // namespace korvane
