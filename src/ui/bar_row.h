#pragma once

// The row of a bar of commands: one line of controls while the bar is wide enough for
// all of them as they would like to be; narrower, it breaks at its first stretch into two
// lines, what stood before the stretch on the first line at the left, what stood after it
// on the second line at the right, so the bar narrows and grows a line rather than cut
// off its last control. A row without a stretch is a plain row.

#include <QHBoxLayout>
#include <QList>

namespace korvane {

class BarRow : public QHBoxLayout {
public:
    using QHBoxLayout::QHBoxLayout;

    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;

    // Whether the row stands on two lines at `width` (its margins included).
    bool breaksAt(int width) const;

private:
    struct Lines {
        QList<QLayoutItem*> leading;
        QList<QLayoutItem*> trailing;
    };
    // Nothing when the row has no stretch to break at.
    bool split(Lines& lines) const;
    int leastWidth(const QList<QLayoutItem*>& items) const;
    int lineHeight(const QList<QLayoutItem*>& items, int width) const;
    void place(const QList<QLayoutItem*>& items, const QRect& line, bool atRight) const;
};

}  // namespace korvane
