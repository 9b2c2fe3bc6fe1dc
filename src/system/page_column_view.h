#pragma once

// The scrolling frame of the system pages: one column of blocks, leading-aligned,
// inset 20 on every side, scrolling vertically when it is taller than the page, on the
// window surface.

#include <QScrollArea>
#include <QVBoxLayout>

namespace korvane {

class PageColumnView : public QScrollArea {
    Q_OBJECT
public:
    explicit PageColumnView(int spacing, QWidget* parent = nullptr);
    // A view filling `page` from edge to edge.
    static PageColumnView* fill(QWidget* page, int spacing);

    // Adds a block at the end of the column.
    void add(QWidget* block);
    void add(QLayout* block);
    QVBoxLayout* column() const { return column_; }

    static constexpr int margin = 20;

    // Empties a layout whose rows are rebuilt from the model: its widgets are hidden at
    // once and deleted later (one of them may be the sender of the call being handled).
    static void clear(QLayout* layout);

private:
    QVBoxLayout* column_;
};

}  // namespace korvane
