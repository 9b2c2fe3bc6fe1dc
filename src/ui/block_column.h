#pragma once

// A column of widgets one under another, for lists of thousands of rows that change a
// few at a time. A QVBoxLayout lays out every widget it holds whenever one of them is
// added, removed or changes its size, and showing a widget lays out every layout above
// it; inside a scrolling area the list is also laid out once squeezed into its old height
// and again at its new one. At thousands of rows each of those holds the window longer
// than a turn of the event loop may take. Here the widgets stand in blocks of a few dozen,
// each a widget with a layout of its own, and the column's layout (a BlockColumnLayout)
// puts the blocks one under another at the heights they ask for: a change lays out its
// own block and moves the blocks below, whatever the number of rows.
//
// Showing a widget shows every widget inside it, all in one go, and so does hiding it.
// Once the column is hidden, its blocks are hidden too, a few at a time over the next
// turns of the event loop; shown again, it shows them a few at a time, those in sight
// first. The block that holds the keyboard focus is never hidden that way. Going away, the
// column leaves its window at once and is deleted a block at a time.
//
// A widget handed in becomes a child of a block; one taken out becomes a hidden child of
// the column until the caller deletes it. Moving a widget to another block keeps its place
// in the Tab chain and its focus.

#include <QTimer>
#include <QWidget>

#include <utility>
#include <vector>

class QVBoxLayout;

namespace korvane {

class BlockColumnLayout;

class BlockColumn : public QWidget {
    Q_OBJECT
public:
    explicit BlockColumn(QWidget* parent = nullptr);

    // Takes the column out of its window and deletes it over the next turns.
    void dismantle();

    // The room between two widgets, also where one block ends and the next begins.
    void setSpacing(int spacing);

    int count() const { return count_; }
    QWidget* widgetAt(int index) const;

    // Puts the widget at `index` (0 to count()), shown when the column is.
    void insertWidget(int index, QWidget* widget);
    // Takes the widget at `index` out of the column and hides it.
    QWidget* takeWidget(int index);
    void moveWidget(int from, int to);

    // While held, showing a widget lays nothing out; released, the blocks that changed
    // are laid out and the blocks put in their places.
    void holdLayout(bool held);
    // Lays out the blocks that changed and puts the blocks in their places now.
    void layOut();

    // Whether blocks hidden while the column was hidden are still to be shown.
    bool isWaking() const;

signals:
    // The last of them is shown.
    void woken();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    struct Block {
        QWidget* widget = nullptr;
        QVBoxLayout* layout = nullptr;
        std::vector<QWidget*> widgets;
        bool changed = false;
        bool resting = false;  // hidden while the column was
    };

    // The block holding `index`, and its place there; an index past the end is the last
    // block's end.
    std::pair<std::size_t, int> locate(int index) const;
    std::size_t addBlock(std::size_t at);
    void removeBlock(std::size_t at);
    void dropEmptyBlocks();
    void split(std::size_t at);
    void touch(Block& block);
    // Takes the widget at `index` out of its block, nothing more.
    QWidget* detach(int index);
    void enableLayouts(bool enabled);
    // One turn's share of hiding blocks while the column is hidden, or of showing them
    // once it is shown again; of deleting them once it goes.
    void pace();

    BlockColumnLayout* blocks_;
    QTimer pacing_;
    bool dismantling_ = false;

    std::vector<Block> column_;
    int count_ = 0;
    bool held_ = false;
};

}  // namespace korvane
