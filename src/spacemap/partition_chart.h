#pragma once

// What the sunburst and the flame chart share: both draw the partition of the map folder
// (its segments), keep the drawing as a picture that is painted again only when the
// segments, the size or the appearance change, and answer the pointer the same way:
// hovering reports the segment's line ("Smaller items in …" for a remainder), a click
// selects and a double click opens an item; remainders answer neither.

#include <QPixmap>
#include <QString>
#include <QWidget>

#include <optional>
#include <string>
#include <vector>

#include "index/folder_size.h"
#include "spacemap/partition_segment.h"

namespace korvane {

class PartitionChart : public QWidget {
    Q_OBJECT
public:
    void setSegments(const std::vector<PartitionSegment>& segments);
    const std::vector<PartitionSegment>& segments() const { return segments_; }

signals:
    void hoverChanged(const QString& text);
    void selectRequested(const korvane::FolderSize& item);
    void openRequested(const korvane::FolderSize& item);

protected:
    PartitionChart(const std::string& home, QWidget* parent);

    // The segments into the kept picture (the widget's size, transparent background).
    virtual void paintSegments(QPainter& painter) const = 0;
    // Drawn over the picture on every paint.
    virtual void paintOverlay(QPainter& painter) const;
    virtual std::optional<std::size_t> segmentAt(const QPointF& point) const = 0;

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    void setHoverText(const QString& text);
    std::optional<FolderSize> itemAt(const QPointF& point) const;

    std::string home_;
    std::vector<PartitionSegment> segments_;
    QString hoverText_;
    QPixmap picture_;
    bool pictureValid_ = false;
};

}  // namespace korvane
