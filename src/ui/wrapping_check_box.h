#pragma once

// A check box whose text wraps onto a second line when the box is given less width than
// one line takes, as a narrow window's bar gives it: the style draws it as any check box,
// its text broken at word boundaries, and it asks its layout for the height of those
// lines. The whole box, every line of its text too, takes the click.

#include <QCheckBox>

namespace korvane {

class WrappingCheckBox : public QCheckBox {
    Q_OBJECT
public:
    explicit WrappingCheckBox(const QString& text, QWidget* parent = nullptr);

    // The width its text takes on two lines beside the box: it wraps, but no further.
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    // The text as it is drawn now, its lines joined by line feeds.
    QString shownText() const;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;

private:
    // The text broken into the lines that fit beside the box in a check box `width` wide.
    QString wrapped(int width) const;
    QStringList balanced() const;
    // The size the style gives a check box around a text block of that size.
    QSize around(const QSize& text) const;
};

}  // namespace korvane
