#pragma once

// The layout of a BlockColumn: its blocks one under another, each at the height it asks
// for, whatever height the column has at the moment. A QVBoxLayout shares out the room it
// is given: inside a scrolling area it is first given the column's old height, and would
// squeeze every block into it and lay out every widget of every block, before the area
// gives it the new one. A block hidden for a while keeps its room.

#include <QLayout>

#include <vector>

namespace korvane {

class BlockColumnLayout : public QLayout {
public:
    explicit BlockColumnLayout(QWidget* parent);
    ~BlockColumnLayout() override;

    // Puts the block at `index` among the blocks (0 to count()).
    void insertBlock(int index, QWidget* block);

    void addItem(QLayoutItem* item) override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;
    int count() const override;
    QSize sizeHint() const override;
    QSize minimumSize() const override;
    void setGeometry(const QRect& rect) override;
    Qt::Orientations expandingDirections() const override;

private:
    // The blocks' height at that width, with the spacing between those that show anything.
    int heightAt(int width) const;

    std::vector<QLayoutItem*> items_;
};

}  // namespace korvane
