#pragma once

// The small multi-series line chart of the Activity page's tiles: each series as a line
// over a fill that fades downward, all against one top value (ChartLines), drawn
// in one pass per series. Until some series holds three values it says "Collecting…".

#include <QColor>
#include <QWidget>

#include <optional>
#include <vector>

#include "ui/colors.h"

namespace korvane {

class LineChartView : public QWidget {
    Q_OBJECT
public:
    struct Series {
        std::vector<double> values;  // oldest first
        Tone tone = Tone::accent;    // a tone follows the appearance…
        QColor colour;               // …unless a fixed colour is given
    };

    explicit LineChartView(QWidget* parent = nullptr);

    void setSeries(std::vector<Series> series);
    void setCeiling(std::optional<double> ceiling);
    const std::vector<Series>& series() const { return series_; }
    std::optional<double> ceiling() const { return ceiling_; }
    bool isCollecting() const;

    static QString collectingText();

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    std::vector<Series> series_;
    std::optional<double> ceiling_;
};

}  // namespace korvane
