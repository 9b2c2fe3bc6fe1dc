#pragma once

// The bar at the foot of a page: a divider, then one row of controls 8 apart, padded 16
// left and right and 10 above and below, on the bar material. Callers add their widgets
// to row() (a stretch first puts them at the right).

#include <QHBoxLayout>
#include <QWidget>

namespace korvane {

class BottomBar : public QWidget {
    Q_OBJECT
public:
    explicit BottomBar(QWidget* content = nullptr, QWidget* parent = nullptr);

    QHBoxLayout* row() const { return row_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QHBoxLayout* row_;
};

}  // namespace korvane
