#pragma once

// The Overview's bar of the scope's volume: one segment per file kind in kind order, the
// used space no kind accounts for, then the free part, each as wide as its share of the
// volume's capacity, 2 apart, on a rounded shape of radius 7 that clips what overflows.
// Hovering a segment shows its kind and size.

#include <QColor>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace korvane {

class StorageBar : public QWidget {
    Q_OBJECT
public:
    struct Segment {
        QColor colour;  // invalid: the secondary colour at `opacity`
        double opacity = 1;
        std::int64_t bytes = 0;
        QString tooltip;  // empty: none
        bool gradient = true;
    };

    explicit StorageBar(QWidget* parent = nullptr);

    // The used segments in order; `total` is the capacity (at least 1).
    void setSegments(std::vector<Segment> segments, std::int64_t total);
    const std::vector<Segment>& segments() const { return segments_; }
    // The rectangles of the used segments at the current width, then the free part.
    std::vector<QRectF> segmentRects() const;

    static constexpr int height = 28;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool event(QEvent* event) override;

private:
    std::vector<Segment> segments_;
    std::int64_t total_ = 1;
};

}  // namespace korvane
