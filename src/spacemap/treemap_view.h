#pragma once

// The treemap of the space map's Treemap and Age Map modes: one tile per item of the map
// folder (largest first, at most 150), and in the Treemap mode, inside a folder tile
// larger than 150 × 110 points, that folder's own children as smaller tiles. Tiles take
// the colour of their name, of their kind (colour by type) or of their newest change (age
// map, with the age legend in the corner).
//
// The tiles are laid out only when what they depend on changes (the items, the size, the
// index, whether folders nest); the picture of all tiles is kept, and pointing at a tile
// redraws just that tile over it, so hovering never lays out again. The tile the pointer
// enters lightens, and the one it leaves darkens back, over a short ease-out. A click selects, a
// double click opens, a right click asks for the item menu; the view only reports these,
// the page decides.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/file_kind.h"
#include "index/folder_size.h"
#include "platform/date.h"
#include "spacemap/space_chart.h"
#include "spacemap/treemap_tiles.h"

class QVariantAnimation;

namespace korvane {

class AgeLegendView;
class DiskIndex;

class TreemapView : public SpaceChart {
    Q_OBJECT
public:
    explicit TreemapView(const std::string& home, QWidget* parent = nullptr);

    // The items to draw and how: `ageMap` colours by age; folders nest only in the
    // Treemap mode without colour by type, and only with an index.
    void setContent(const std::vector<FolderSize>& items, bool ageMap, bool colorByType,
                    std::shared_ptr<const DiskIndex> index);
    void setKinds(const std::unordered_map<std::string, FileKind>& kinds);
    void setAges(const std::unordered_map<std::string, Date>& ages);
    void setSelected(const std::optional<std::string>& url);

    // What is drawn now (laid out for the current size), for tests and benchmarks.
    const std::vector<TreemapTile>& tiles();
    const std::optional<std::string>& hoveredUrl() const { return hoveredUrl_; }
    // The hover lightening has reached its end (tests and pictures wait for it).
    bool hoverSettled() const;
    AgeLegendView* ageLegend() const { return ageLegend_; }

protected:
    void layOut() override;
    void paintPicture(QPainter& painter) override;
    void paintOverlay(QPainter& painter) override;
    std::optional<FolderSize> itemAt(const QPointF& point) override;
    QString hoverTextAt(const QPointF& point) override;
    void pointerMoved(const std::optional<QPointF>& point) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    std::optional<std::size_t> tileAt(const QPointF& point);
    void setHovered(const std::optional<std::size_t>& tile);
    QRect tileArea(std::size_t tile) const;
    QColor baseColour(std::size_t tile) const;
    // `lift` runs from 0 (as drawn in the picture) to 1 (hovered).
    void paintTile(QPainter& painter, std::size_t tile, double lift) const;
    void paintLifted(QPainter& painter, std::size_t tile, double lift) const;
    void placeLegend();

    std::string home_;
    std::vector<FolderSize> items_;
    bool ageMap_ = false;
    bool colorByType_ = false;
    std::shared_ptr<const DiskIndex> index_;
    std::unordered_map<std::string, FileKind> kinds_;
    std::unordered_map<std::string, Date> ages_;
    std::optional<std::string> selected_;

    // The layout and what it was made for.
    std::vector<TreemapTile> tiles_;

    std::optional<std::size_t> hoveredTile_;
    std::optional<std::size_t> fadingTile_;  // the tile the pointer just left
    double hoverProgress_ = 1;
    QVariantAnimation* hoverAnimation_;
    std::optional<std::string> hoveredUrl_;
    AgeLegendView* ageLegend_;
};

}  // namespace korvane
