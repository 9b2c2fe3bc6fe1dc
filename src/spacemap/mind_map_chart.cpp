/*
 * Shows the mind map picture in a vertically scrolling area. MindMapChart keeps the content: the
 * map path, the size, up to maxBranches items and the index. It rebuilds its MindMapPicture only
 * when that content or the viewport width changes. MindMapCanvas, the scrolled widget, paints
 * through paintCanvas and passes pointer moves, leaves and left clicks to pointerAt and clickAt.
 * The page learns of hover, select and open through the chart's signals, and hover is signalled
 * only when its text changes.
 */
#include "spacemap/mind_map_chart.h"

#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include "cleanup/byte_format.h"
#include "index/disk_index.h"
#include "platform/path_parts.h"
#include "spacemap/chart_colors_qt.h"
#include "spacemap/space_text.h"
#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

// The scrolled content: it paints and hands the pointer to the chart.
class MindMapCanvas : public QWidget {
public:
    // Mouse tracking lets moves without a pressed button reach mouseMoveEvent, which is what keeps
    // the hover line current.
    explicit MindMapCanvas(MindMapChart* chart) : QWidget(chart), chart_(chart) {
        setObjectName(QStringLiteral("mindMapCanvas"));
        setMouseTracking(true);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        chart_->paintCanvas(painter, event->rect());
    }
    void mouseMoveEvent(QMouseEvent* event) override { chart_->pointerAt(event->position()); }
    // Leaving the canvas passes no point, so pointerAt reports an empty hover text once.
    void leaveEvent(QEvent*) override { chart_->pointerAt(std::nullopt); }
    void mousePressEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) chart_->clickAt(event->position(), false);
    }
    // Qt delivers a press before the double click, so a double click first selects through
    // mousePressEvent and then opens.
    void mouseDoubleClickEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton) chart_->clickAt(event->position(), true);
    }

private:
    MindMapChart* chart_;
};

// The horizontal bar is off and widgetResizable is false because ensureLayout sizes the canvas
// itself: it is as wide as the viewport and grows only in height.
MindMapChart::MindMapChart(const std::string& home, QWidget* parent)
    : QScrollArea(parent), home_(home), canvas_(new MindMapCanvas(this)) {
    setObjectName(QStringLiteral("mindMap"));
    setAccessibleName(tr("Mind map"));
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setWidgetResizable(false);
    setWidget(canvas_);
    // Neither the viewport nor the canvas fills its background, so whatever lies behind the chart
    // shows between nodes.
    viewport()->setAutoFillBackground(false);
    canvas_->setAutoFillBackground(false);
}

void MindMapChart::setContent(const std::vector<std::string>& mapPath, std::int64_t mapSize,
                              const std::vector<FolderSize>& items, std::shared_ptr<const DiskIndex> index) {
    // Trimmed to maxBranches before the comparison, so it matches what items_ holds. For example,
    // 20 items are stored as their first 14.
    std::vector<FolderSize> cut(items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(
                                                                   items.size(), MindMapPicture::maxBranches)));
    // Identical content returns without a relayout or a repaint.
    if (mapPath == mapPath_ && mapSize == mapSize_ && cut == items_ && index == index_) return;
    mapPath_ = mapPath;
    mapSize_ = mapSize;
    items_ = std::move(cut);
    index_ = std::move(index);
    // Clearing the flag forces ensureLayout to rebuild even when the width has not changed.
    layoutValid_ = false;
    ensureLayout();
    canvas_->update();
}

void MindMapChart::setSelected(const std::optional<std::string>& url) {
    if (url == selected_) return;
    selected_ = url;
    canvas_->update();
}

const MindMapPicture& MindMapChart::picture() {
    ensureLayout();
    return picture_;
}

// `node` indexes picture().nodes and must be below its size.
QRectF MindMapChart::nodeRect(std::size_t node) {
    ensureLayout();
    const ChartRect box = picture_.nodeBox(picture_.nodes[node], boxHeight);
    return {box.x, box.y, box.width, box.height};
}

// Rebuilds only when the layout was invalidated or the viewport width differs from the width of
// the last layout. The canvas is resized afterwards in either case.
void MindMapChart::ensureLayout() {
    const double width = viewport()->width();
    if (!layoutValid_ || width != layoutWidth_) {
        ChildrenLookup children;
        // The lambda holds its own copy of the shared pointer. Without an index the lookup stays
        // empty, and make then builds no leaves.
        if (index_) children = [index = index_](const std::string& folder) { return index->children(folder); };
        picture_ = MindMapPicture::make(mapPath_, mapSize_, items_, children, width);
        layoutValid_ = true;
        layoutWidth_ = width;
    }
    // The canvas is at least as tall as the viewport. A picture 300 high in a viewport 500 high
    // gives 500 and no scrolling; a picture 800 high gives 800 and scrolls.
    const QSize wanted(viewport()->width(),
                       static_cast<int>(std::ceil(std::max<double>(picture_.height, viewport()->height()))));
    if (canvas_->size() != wanted) canvas_->resize(wanted);
}

// The base class updates the viewport first, so ensureLayout sees the new width and relays out
// when it changed.
void MindMapChart::resizeEvent(QResizeEvent* event) {
    QScrollArea::resizeEvent(event);
    ensureLayout();
}

// Connectors are drawn before nodes so the nodes cover their ends. The exposed rectangle is
// ignored and everything is painted.
void MindMapChart::paintCanvas(QPainter& painter, const QRect&) const {
    painter.setRenderHint(QPainter::Antialiasing);
    const QColor secondary = Colors::secondaryText(palette());
    for (const MindMapConnector& connector : picture_.connectors) {
        QPainterPath curve(QPointF(connector.from.x, connector.from.y));
        curve.cubicTo(QPointF(connector.control1().x, connector.control1().y),
                      QPointF(connector.control2().x, connector.control2().y), QPointF(connector.to.x, connector.to.y));
        QColor stroke = secondary;
        // Connectors to leaves are fainter and thinner: alpha 0.3 and width 1.0, against 0.45 and
        // 1.2 for the others.
        stroke.setAlphaF(connector.toLeaf ? 0.3F : 0.45F);
        painter.strokePath(curve, QPen(stroke, connector.toLeaf ? 1.0 : 1.2));
    }
    const QFont rootFont = TypeScale::font(TextStyle::callout, QFont::Bold);
    const QFont nameFont = TypeScale::font(TextStyle::caption);
    const QFont sizeFont = TypeScale::font(TextStyle::caption2);
    const QFontMetricsF sizeMetrics(sizeFont);
    QColor highlight = Colors::of(Tone::accent, palette());
    highlight.setAlphaF(0.25F);
    for (const MindMapNode& node : picture_.nodes) {
        const ChartRect box = picture_.nodeBox(node, boxHeight);
        const QRectF area(box.x, box.y, box.width, box.height);
        // Selection matches on the url, so the root can be highlighted too when its url is the
        // selected one.
        if (selected_ && *selected_ == node.item.url) {
            QPainterPath back;
            back.addRoundedRect(area, 6, 6);
            painter.fillPath(back, highlight);
        }
        const bool isRoot = node.level == MindMapNode::Level::root;
        const double dot = MindMapPicture::dotDiameter(node);
        // Inside the box the order is: a 6-point inset, the dot, a 6-point gap, the name, 6 more
        // points, then the size.
        double x = area.left() + 6;
        const double middle = area.center().y();
        painter.setPen(Qt::NoPen);
        painter.setBrush(ChartColors::item(lastPathComponent(node.item.url), node.item.isFolder, 1));
        painter.drawEllipse(QRectF(x, middle - dot / 2, dot, dot));
        x += dot + 6;
        const QString size = QString::fromStdString(ByteFormat::longText(node.item.bytes));
        const double sizeWidth = sizeMetrics.horizontalAdvance(size);
        const QFont& font = isRoot ? rootFont : nameFont;
        const QFontMetricsF metrics(font);
        // The name gets whatever space the size and the gaps leave, and never less than 0.
        // Example: a box from 0 to 300 with a 10-point dot puts the name at x = 22; a size 50 wide
        // then leaves 300 − 6 − 50 − 6 − 22 = 216.
        const double nameWidth = std::max(area.right() - 6 - sizeWidth - 6 - x, 0.0);
        const QString name =
            metrics.elidedText(QString::fromStdString(lastPathComponent(node.item.url)), Qt::ElideMiddle, nameWidth);
        painter.setFont(font);
        painter.setPen(Colors::primaryText(palette()));
        painter.drawText(QRectF(x, middle - metrics.height() / 2, nameWidth, metrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, name);
        // The size text follows the elided name directly rather than sitting at the box's right
        // edge.
        x += metrics.horizontalAdvance(name) + 6;
        painter.setFont(sizeFont);
        painter.setPen(Colors::secondaryText(palette()));
        painter.drawText(QRectF(x, middle - sizeMetrics.height() / 2, sizeWidth + 1, sizeMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, size);
    }
}

// hit returns the topmost node under the point. The signal fires only when the text differs from
// the last one, and forgetHover clears that text so the next move reports again.
void MindMapChart::pointerAt(const std::optional<QPointF>& point) {
    std::optional<std::size_t> hit;
    if (point) hit = picture_.hit({point->x(), point->y()}, boxHeight);
    const QString text =
        hit ? QString::fromStdString(SpaceText::hover(picture_.nodes[*hit].item, false, home_)) : QString();
    if (text == hoverText_) return;
    hoverText_ = text;
    emit hoverChanged(text);
}

// A double click on the root opens nothing; it only keeps the selection its first press made.
void MindMapChart::clickAt(const QPointF& point, bool doubleClick) {
    const auto hit = picture_.hit({point.x(), point.y()}, boxHeight);
    if (!hit) return;
    const MindMapNode& node = picture_.nodes[*hit];
    if (!doubleClick) {
        emit selectRequested(node.item);
    } else if (node.level != MindMapNode::Level::root) {
        emit openRequested(node.item);
    }
}

}  // namespace korvane
