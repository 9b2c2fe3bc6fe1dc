#pragma once

// A row of segments of which exactly one is chosen: the picker for two to a handful of
// choices shown side by side (a page's tabs, the space map's modes, the appearance). The
// chosen segment is filled with the accent colour, so which one is chosen reads at a
// glance in both appearances; the others sit on the control surface.
//
// The control is one stop of the keyboard focus: the arrow keys (and Home, End) choose
// the neighbouring (first, last) segment, as in a group of radio buttons. Each segment is
// a button of its own underneath, so a screen reader names every segment by its title and
// says which one is checked; give the control itself the picker's label as accessible name.
//
// Segments share the width equally. A segment given a symbol shows the symbol only and
// keeps its title as tool tip and accessible name.

#include <QList>
#include <QString>
#include <QStringList>
#include <QWidget>

class QAbstractButton;

namespace korvane {

class SegmentedControl : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QString title;
        QString symbol;  // empty: the title is shown
    };

    explicit SegmentedControl(const QList<Segment>& segments, QWidget* parent = nullptr);
    explicit SegmentedControl(const QStringList& titles, QWidget* parent = nullptr);

    int count() const { return static_cast<int>(segments_.size()); }
    QString title(int index) const;
    int currentIndex() const { return current_; }
    // Chooses a segment without counting as the user's choice; an index out of range
    // changes nothing.
    void setCurrentIndex(int index);
    // The button under a segment: for a tool tip of its own, and what a test clicks.
    QAbstractButton* segment(int index) const;

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

signals:
    // Any change of the chosen segment, by the user or by setCurrentIndex().
    void currentIndexChanged(int index);
    // The user chose a segment: a click (on the chosen segment too, as a combo box
    // reports a choice made again) or a key that moved the choice.
    void activated(int index);

protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

private:
    // Whether the choice moved.
    bool choose(int index);
    QRect segmentRect(int index) const;
    void placeButtons();
    int symbolSide() const;
    int naturalSegmentWidth() const;

    QList<Segment> segments_;
    QList<QAbstractButton*> buttons_;
    int current_ = 0;
};

}  // namespace korvane
