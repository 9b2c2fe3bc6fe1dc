#pragma once

// The space map's list mode: one row per item of the map folder, each with its symbol,
// its name (shortened in the middle), a bar of its share of the whole folder (120 points
// wide) and its size; the selected item's row is tinted. The whole row takes clicks: a
// click selects, a double click opens, a right click asks for the item menu.

#include <QListView>
#include <QPoint>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "index/folder_size.h"

namespace korvane {

class SpaceListModel;

class SpaceListView : public QListView {
    Q_OBJECT
public:
    explicit SpaceListView(QWidget* parent = nullptr);

    void setItems(const std::vector<FolderSize>& items, std::int64_t mapSize);
    void setSelected(const std::optional<std::string>& url);
    SpaceListModel* rows() const { return model_; }

    // In points of the type scale (TypeScale::pixels).
    static constexpr int rowHeight = 28;
    static constexpr double barWidth = 120;
    static constexpr double barHeight = 8;
    static constexpr double sizeWidth = 80;

signals:
    void selectRequested(const korvane::FolderSize& item);
    void openRequested(const korvane::FolderSize& item);
    void menuRequested(const korvane::FolderSize& item, const QPoint& globalPosition);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    SpaceListModel* model_;
};

}  // namespace korvane
