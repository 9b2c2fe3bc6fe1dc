#pragma once

// The strip of the System Data card: one segment per part, in the list's order, each as
// wide as its share of the total and filled with the hue of its position (the largest
// part always takes the first hue), one point apart, inside a rounded strip. Hovering a
// segment tells its part's name and size.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <vector>

namespace korvane {

class ProportionBarView : public QWidget {
    Q_OBJECT
public:
    struct Part {
        QString name;
        std::int64_t bytes = 0;
    };

    explicit ProportionBarView(QWidget* parent = nullptr);

    void setParts(std::vector<Part> parts);
    const std::vector<Part>& parts() const { return parts_; }

    // The left edge and width of each segment in a strip `width` wide.
    struct Segment {
        double x = 0;
        double width = 0;
    };
    static std::vector<Segment> segments(const std::vector<Part>& parts, double width);
    // The tool tip of the segment under x, or nothing between segments.
    QString toolTipAt(double x) const;

    static constexpr int stripHeight = 18;
    static constexpr int verticalPadding = 4;
    static constexpr double cornerRadius = 5;

protected:
    bool event(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<Part> parts_;
};

}  // namespace korvane
