#pragma once

// A tiny line chart of a series (an app's CPU over the last 24 hours): the peak touches
// the top edge, 0 lies on the bottom, points spread evenly; stroked in the accent colour.

#include <QWidget>

#include <vector>

namespace korvane {

class Sparkline : public QWidget {
    Q_OBJECT
public:
    explicit Sparkline(std::vector<double> values = {}, QWidget* parent = nullptr);

    const std::vector<double>& values() const { return values_; }
    void setValues(std::vector<double> values);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    std::vector<double> values_;
};

}  // namespace korvane
