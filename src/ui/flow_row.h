#pragma once

// Controls side by side at their natural widths, the line centred, while the room holds
// them on one line; narrower, they wrap onto as many centred lines as they need, so a row
// of buttons in a narrow window takes another line instead of running past its edge.

#include "ui/item_list_layout.h"

namespace korvane {

class FlowRow : public ItemListLayout {
public:
    FlowRow(int horizontalSpacing, int verticalSpacing, QWidget* parent = nullptr);

    Qt::Orientations expandingDirections() const override { return {}; }
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override;
    QSize minimumSize() const override;
    QSize sizeHint() const override;
    void setGeometry(const QRect& rect) override;

    // The lines the controls take at `width` (margins included).
    int linesAt(int width) const;

private:
    // Lays the controls out in `rect` (or only measures, when `place` is false); returns
    // the height taken and, in `lines`, how many lines.
    int arrange(const QRect& rect, bool place, int* lines = nullptr) const;

    int horizontal_;
    int vertical_;
};

}  // namespace korvane
