#pragma once

// The bar at the foot of a page: a divider, then one row of controls 8 apart, padded 16
// left and right and 10 above and below, on the bar material. Callers add their widgets
// to row() (a stretch first puts them at the right). Too narrow for its controls on one
// line, the row breaks at its stretch into two (see BarRow).

#include <QWidget>

#include "ui/bar_row.h"

namespace korvane {

class BottomBar : public QWidget {
    Q_OBJECT
public:
    explicit BottomBar(QWidget* content = nullptr, QWidget* parent = nullptr);

    BarRow* row() const { return row_; }

    // The bar keeps its height (it never stretches), so its hint is the height its row
    // needs at the bar's own width: a text in it that wraps when the page is narrow
    // gets its lines.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    BarRow* row_;
};

}  // namespace korvane
