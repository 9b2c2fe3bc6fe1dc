#pragma once

// The mind map of the space map: the map folder on the left, up to 14 of its children in
// the middle, and each folder child's five largest children on the right, joined by
// curved connectors; every node a dot sized by its share of the folder, its name and its
// size. It scrolls vertically when taller than the chart. The nodes are placed only when
// the items, the index or the width change. A click selects (the root too), a double
// click opens a branch or leaf.

#include <QScrollArea>
#include <QString>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "index/folder_size.h"
#include "spacemap/mind_map_nodes.h"

namespace korvane {

class DiskIndex;

class MindMapChart : public QScrollArea {
    Q_OBJECT
public:
    explicit MindMapChart(const std::string& home, QWidget* parent = nullptr);

    void setContent(const std::vector<std::string>& mapPath, std::int64_t mapSize, const std::vector<FolderSize>& items,
                    std::shared_ptr<const DiskIndex> index);
    void setSelected(const std::optional<std::string>& url);
    // The page dropped its hover line: the next pointer move reports afresh.
    void forgetHover() { hoverText_.clear(); }

    // The nodes as laid out for the current width, and where one sits in the chart's
    // content (for tests).
    const MindMapPicture& picture();
    QRectF nodeRect(std::size_t node);
    // Height of a node's box (its hit area and highlight).
    static constexpr double boxHeight = 22;

signals:
    void hoverChanged(const QString& text);
    void selectRequested(const korvane::FolderSize& item);
    void openRequested(const korvane::FolderSize& item);

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    friend class MindMapCanvas;
    void ensureLayout();
    void paintCanvas(QPainter& painter, const QRect& area) const;
    void pointerAt(const std::optional<QPointF>& point);
    void clickAt(const QPointF& point, bool doubleClick);

    std::string home_;
    std::vector<std::string> mapPath_;
    std::int64_t mapSize_ = 0;
    std::vector<FolderSize> items_;
    std::shared_ptr<const DiskIndex> index_;
    std::optional<std::string> selected_;
    MindMapPicture picture_;
    bool layoutValid_ = false;
    double layoutWidth_ = -1;
    QString hoverText_;
    QWidget* canvas_;
};

}  // namespace korvane
