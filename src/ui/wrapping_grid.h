#pragma once

// Cards or entries side by side in up to a given number of equal columns, as many as the
// width holds at the widest one's least width, wrapping onto more rows as the room
// narrows, down to one column. A row is as tall as its tallest item; `fillRows` makes
// every item in it that tall too, else each keeps its own height at the top of the row.

#include "ui/item_list_layout.h"

namespace korvane {

class WrappingGrid : public ItemListLayout {
public:
    WrappingGrid(int columns, int horizontalSpacing, int verticalSpacing, bool fillRows, QWidget* parent = nullptr);

    Qt::Orientations expandingDirections() const override;
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The columns used at `width` (margins included).
    int columnsAt(int width) const;

private:
    int arrange(const QRect& rect, bool place) const;

    int columns_;
    int horizontal_;
    int vertical_;
    bool fillRows_;
};

}  // namespace korvane
