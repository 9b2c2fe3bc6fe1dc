#pragma once

// The bubbles of the space map: every item (the first 60) a circle whose area follows its
// size, packed around the largest, and inside a folder bubble of more than 40 points its
// biggest children as light discs. Bubbles take their name's colour, or their kind's when
// colouring by type (grey for a kind not known). The packing is made only when the items,
// the size or the index change and the picture is kept; the selection ring is drawn over
// it, and pointing only reports the hover line. A click selects, a double click opens;
// a child disc answers for the child, not its folder.

#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/file_kind.h"
#include "index/folder_size.h"
#include "spacemap/bubble_picture.h"
#include "spacemap/space_chart.h"

namespace korvane {

class DiskIndex;

class BubbleChart : public SpaceChart {
    Q_OBJECT
public:
    explicit BubbleChart(const std::string& home, QWidget* parent = nullptr);

    // `kinds` present: colour by kind; absent: by name.
    void setContent(const std::vector<FolderSize>& items, std::shared_ptr<const DiskIndex> index,
                    const std::optional<std::unordered_map<std::string, FileKind>>& kinds);
    void setSelected(const std::optional<std::string>& url);

    const std::vector<ChartBubble>& bubbles();

protected:
    void layOut() override;
    void paintPicture(QPainter& painter) override;
    void paintOverlay(QPainter& painter) override;
    std::optional<FolderSize> itemAt(const QPointF& point) override;
    QString hoverTextAt(const QPointF& point) override;

private:
    QColor colourOf(const ChartBubble& bubble) const;

    std::string home_;
    std::vector<FolderSize> items_;
    std::shared_ptr<const DiskIndex> index_;
    std::optional<std::unordered_map<std::string, FileKind>> kinds_;
    std::optional<std::string> selected_;

    std::vector<ChartBubble> bubbles_;
};

}  // namespace korvane
