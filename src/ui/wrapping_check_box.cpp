/*
 * Sizes and draws a check box whose text is broken into lines to fit the width it is given.
 * wrapped() finds the room the style leaves beside the indicator at a given box width. It then
 * returns the text unchanged, the two balanced lines from balanced(), or a word-wrapped break from
 * QTextLayout. paintEvent draws that text, heightForWidth measures it and passes it through
 * around(), and minimumSizeHint asks for the width of the balanced pair.
 */
#include "ui/wrapping_check_box.h"

#include <QStyleOptionButton>
#include <QStylePainter>
#include <QTextLayout>

#include <algorithm>

namespace korvane {

// With height-for-width set in the policy, layouts ask heightForWidth for the box's height instead
// of taking a fixed one from sizeHint.
WrappingCheckBox::WrappingCheckBox(const QString& text, QWidget* parent) : QCheckBox(text, parent) {
    QSizePolicy policy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    policy.setHeightForWidth(true);
    setSizePolicy(policy);
}

QSize WrappingCheckBox::around(const QSize& text) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    return style()->sizeFromContents(QStyle::CT_CheckBox, &option, text, this);
}

// The text on two lines, split where the longer line is shortest; the whole text when it
// is one word.
QStringList WrappingCheckBox::balanced() const {
    const QFontMetrics metrics = fontMetrics();
    const QStringList words = text().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    QStringList best{text()};
    // Starting from the one-line width keeps a split only when it narrows the widest line.
    // Example: "Keep old files" tries "Keep|old files" and "Keep old|files", and keeps the one
    // whose longer line is shorter.
    int narrowest = metrics.horizontalAdvance(text());
    for (qsizetype split = 1; split < words.size(); ++split) {
        const QStringList lines{words.first(split).join(QLatin1Char(' ')), words.sliced(split).join(QLatin1Char(' '))};
        const int wider = std::max(metrics.horizontalAdvance(lines[0]), metrics.horizontalAdvance(lines[1]));
        if (wider < narrowest) {
            narrowest = wider;
            best = lines;
        }
    }
    return best;
}

QString WrappingCheckBox::wrapped(int width) const {
    QStyleOptionButton option;
    initStyleOption(&option);
    // The style subtracts the indicator and spacing from this rect's width, so room is the text's
    // share of a box that wide.
    option.rect = QRect(0, 0, width, height());
    const int room = style()->subElementRect(QStyle::SE_CheckBoxContents, &option, this).width();
    const QFontMetrics metrics = fontMetrics();
    // Zero or negative room, as before a layout has given a width, leaves the text on one line.
    if (room <= 0 || metrics.horizontalAdvance(text()) <= room) return text();
    // Two lines of about the same length read better than a long one and a short one.
    const QStringList two = balanced();
    if (two.size() == 2 && std::max(metrics.horizontalAdvance(two[0]), metrics.horizontalAdvance(two[1])) <= room) {
        return two.join(QLatin1Char('\n'));
    }
    QTextLayout layout(text(), font());
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(wrapping);
    QStringList lines;
    layout.beginLayout();
    // Each line is laid out at the room width, and trimming drops the space left where the line
    // broke.
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room);
        lines.append(text().mid(line.textStart(), line.textLength()).trimmed());
    }
    layout.endLayout();
    return lines.join(QLatin1Char('\n'));
}

QString WrappingCheckBox::shownText() const {
    return wrapped(width());
}

QSize WrappingCheckBox::minimumSizeHint() const {
    const QFontMetrics metrics = fontMetrics();
    int widest = 0;
    for (const QString& line : balanced()) widest = std::max(widest, metrics.horizontalAdvance(line));
    return around(QSize(widest, metrics.height()));
}

int WrappingCheckBox::heightForWidth(int width) const {
    // Line feeds make the metrics count each line, so three lines give three line heights before
    // the style adds its margins.
    const QSize lines = fontMetrics().size(0, wrapped(width));
    return around(lines).height();
}

void WrappingCheckBox::paintEvent(QPaintEvent*) {
    QStylePainter painter(this);
    QStyleOptionButton option;
    initStyleOption(&option);
    option.text = shownText();
    painter.drawControl(QStyle::CE_CheckBox, option);
}

// The default hit area covers only the indicator and label, so clicks on the wrapped lines would
// not toggle the box.
bool WrappingCheckBox::hitButton(const QPoint& position) const {
    return rect().contains(position);
}

}  // namespace korvane
