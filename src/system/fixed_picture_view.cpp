/*
 * Paints the caller's drawing once into a transparent pixmap twice the size, marked with a device
 * pixel ratio of 2, and shows it at a fixed size.
 */
#include "system/fixed_picture_view.h"

namespace korvane {

FixedPictureView::FixedPictureView(QSize size, const std::function<void(QPainter&)>& paint, QWidget* parent)
    : QLabel(parent) {
    const qreal ratio = 2;
    QPixmap picture(size * ratio);
    picture.setDevicePixelRatio(ratio);
    picture.fill(Qt::transparent);
    {
        QPainter painter(&picture);
        painter.setRenderHint(QPainter::Antialiasing);
        paint(painter);
    }
    setPixmap(picture);
    setFixedSize(size);
}

}  // namespace korvane
