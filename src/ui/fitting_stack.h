#pragma once

// A stack of widgets, one shown at a time, that asks the layout around it only for the
// room of the one it shows: a tall empty state or drop zone waiting behind a list takes
// no height from the page while the list shows.

#include <QStackedWidget>

namespace korvane {

class FittingStack : public QStackedWidget {
    Q_OBJECT
public:
    explicit FittingStack(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;
    bool hasHeightForWidth() const override;
    int heightForWidth(int width) const override;
};

}  // namespace korvane
