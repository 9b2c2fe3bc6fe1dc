#pragma once

// A small indeterminate busy indicator (16 points unless given): twelve spokes in the
// text colour fading around the circle, turning while it is on screen. Its side is in
// points of the type scale, so it keeps its size beside the text it stands for as the
// desktop's font grows; it is never fewer pixels than points.

#include <QTimer>
#include <QWidget>

namespace korvane {

class Spinner : public QWidget {
    Q_OBJECT
public:
    explicit Spinner(int side = 16, QWidget* parent = nullptr);

    int step() const { return step_; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    QTimer timer_;
    int step_ = 0;
};

}  // namespace korvane
