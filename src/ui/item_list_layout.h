#pragma once

// A layout that keeps its items in the order they were added and leaves where they go to
// the layout built on it.

#include <QLayout>
#include <QList>

namespace korvane {

class ItemListLayout : public QLayout {
public:
    explicit ItemListLayout(QWidget* parent = nullptr);
    ~ItemListLayout() override;

    void addItem(QLayoutItem* item) override;
    int count() const override;
    QLayoutItem* itemAt(int index) const override;
    QLayoutItem* takeAt(int index) override;

protected:
    // The items that take room: a hidden widget's takes none.
    QList<QLayoutItem*> shownItems() const;
    // The widest least width of the items that take room.
    int widestLeast() const;

private:
    QList<QLayoutItem*> items_;
};

}  // namespace korvane
