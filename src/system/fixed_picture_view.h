#pragma once

// A small picture of a fixed size, painted once at twice its resolution: the coloured
// marks of the system pages (a part's dot, a task's badge), whose colours are their own
// in both appearances and so never need painting again.

#include <QLabel>
#include <QPainter>

#include <functional>

namespace korvane {

class FixedPictureView : public QLabel {
    Q_OBJECT
public:
    // `paint` draws into a size × size (in points) antialiased painter.
    FixedPictureView(QSize size, const std::function<void(QPainter&)>& paint, QWidget* parent = nullptr);
};

}  // namespace korvane
