#pragma once

// The kit's text: a QLabel in one of the type scale's styles and one of the tones, which
// keeps its colour when the appearance switches. It can keep to one line with an
// ellipsis (in the middle, so file names and folders keep both ends readable; at the end
// for a name; at the start for a path whose end matters), or wrap and stop after a
// number of lines, the last one ending in "…" when the text goes on. fullText() is
// always the text as given; text() is what is shown.

#include <QLabel>
#include <QString>

#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

class TextLabel : public QLabel {
    Q_OBJECT
public:
    explicit TextLabel(const QString& text, TextStyle style = TextStyle::body, Tone tone = Tone::primary,
                       QWidget* parent = nullptr);

    const QString& fullText() const { return fullText_; }
    void setFullText(const QString& text);

    void setTextStyle(TextStyle style, QFont::Weight weight);
    void setTextStyle(TextStyle style);
    void setTone(Tone tone);
    Tone tone() const { return tone_; }
    // A colour of the caller's own (a hue), drawn as it is in both appearances.
    void setFixedColor(const QColor& colour);

    // One line, elided where `mode` says to the width the layout gives; Qt::ElideNone
    // shows the whole text again.
    void setElide(Qt::TextElideMode mode);
    void setElideMiddle(bool elide) { setElide(elide ? Qt::ElideMiddle : Qt::ElideNone); }
    Qt::TextElideMode elide() const { return elide_; }
    // Wraps and shows at most `lines` lines (0: no limit); when the text needs more, it
    // is shortened where `mode` says (at the end, or in the middle for a path) so that
    // the last line ends in "…".
    void setMaxLines(int lines, Qt::TextElideMode mode = Qt::ElideRight);

    QSize minimumSizeHint() const override;
    QSize sizeHint() const override;
    // With a line limit: the height of the whole text's lines at that width, up to the
    // limit, whatever part of it is shown now.
    int heightForWidth(int width) const override;

protected:
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    void applyColour();
    void applyText();
    void applyLineLimit();
    // The text shortened so its wrapped lines fit the line limit at the label's width.
    QString limitedText() const;
    // The height `lines` wrapped lines take.
    int linesHeight(int lines) const;

    QString fullText_;
    Tone tone_;
    QColor fixedColour_;
    Qt::TextElideMode elide_ = Qt::ElideNone;
    int maxLines_ = 0;
    Qt::TextElideMode lineLimitElide_ = Qt::ElideRight;
    bool applying_ = false;
};

}  // namespace korvane
