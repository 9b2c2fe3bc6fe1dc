#pragma once

// What the space map's drawn charts share (treemap, sunburst, flame chart, bubbles): the
// layout of the items is kept until the content or the size changes, the drawing of every
// item is kept as a picture, painted again only when the chart's content, its size or the
// appearance change, and cheap marks (a hovered tile, a selection ring) go over it on
// each paint; and the pointer is answered the same way everywhere: moving
// reports the hover line (empty over nothing, and when the pointer leaves), a click asks
// to select the item under it, a double click to open it, a right click for its menu.
// The charts only report; the page decides.

#include <QPixmap>
#include <QPoint>
#include <QString>
#include <QWidget>

#include <optional>

#include "index/folder_size.h"

namespace korvane {

class SpaceChart : public QWidget {
    Q_OBJECT
public:
    const QString& hoverText() const { return hoverText_; }
    // How many times the items were laid out (tests and benchmarks).
    int layoutCount() const { return layoutCount_; }
    // The page dropped its hover line (another folder, another mode): the next pointer
    // move reports afresh, even over the item last reported.
    void forgetHover();

signals:
    // The hover line for what the pointer rests on; empty when it rests on nothing.
    void hoverChanged(const QString& text);
    void selectRequested(const korvane::FolderSize& item);
    void openRequested(const korvane::FolderSize& item);
    void menuRequested(const korvane::FolderSize& item, const QPoint& globalPosition);

protected:
    explicit SpaceChart(QWidget* parent);

    // Everything that stays until the content changes, into the kept picture (the size of
    // the widget, transparent).
    virtual void paintPicture(QPainter& painter) = 0;
    // Drawn over the picture on every paint.
    virtual void paintOverlay(QPainter& painter);
    // The item a click at the point acts on, if any.
    virtual std::optional<FolderSize> itemAt(const QPointF& point) = 0;
    // The hover line for the point (empty for nothing); none: the pointer left.
    virtual QString hoverTextAt(const QPointF& point) = 0;
    // The pointer moved to a point, or left (none): for charts that mark what it rests on.
    virtual void pointerMoved(const std::optional<QPointF>& point);

    // Lays the items out for the current size. Called only when the layout was dropped or
    // the size changed, so a hover or a selection never lays out again.
    virtual void layOut();
    // The layout no longer fits the content: made again before the next paint or query.
    void invalidateLayout();
    // Lays out now if the layout was dropped or the size changed.
    void ensureLayout();
    // The kept picture is painted again on the next paint (`repaint`: and that paint is
    // asked for now).
    void invalidatePicture(bool repaint = true);

    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;

private:
    void setHoverText(const QString& text);

    QString hoverText_;
    QPixmap picture_;
    bool pictureValid_ = false;
    bool layoutValid_ = false;
    QSize layoutSize_;
    int layoutCount_ = 0;
};

}  // namespace korvane
