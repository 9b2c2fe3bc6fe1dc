/*
 * Draws the treemap of a folder's items as a SpaceChart widget. setContent and the other setters
 * store items, colouring mode, age and kind maps and the selection, then invalidate either the
 * layout or only the picture. layOut rebuilds the tiles through TreemapTiles::layout, nesting
 * children only when an index is set and neither the age map nor kind colouring is on.
 * paintPicture draws every tile plainly, and paintOverlay redraws the hovered and fading tiles
 * lighter, driven by a short animation. Pointer queries go through tileAt, which ensures the
 * layout before hit testing. Both hover indexes are cleared whenever the tiles are rebuilt, so
 * they never point into an old list.
 */
#include "spacemap/treemap_view.h"

#include <QFontMetricsF>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QVariantAnimation>

#include <algorithm>
#include <cmath>
#include <utility>

#include "cleanup/byte_format.h"
#include "explorer_window/file_kind_color.h"
#include "index/disk_index.h"
#include "platform/path_parts.h"
#include "spacemap/age_legend_view.h"
#include "spacemap/chart_colors_qt.h"
#include "spacemap/space_text.h"
#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/palette.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// Gap between the age legend and the widget's left and bottom edges.
constexpr int legendMargin = 6;
// The hover lightening: short, easing out.
constexpr int hoverMilliseconds = 150;

QRectF toQt(const ChartRect& rect) {
    return {rect.x, rect.y, rect.width, rect.height};
}

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// A soft shadow under a selected tile: black at 0.35, spread about 6 points, 2 down.
void paintShadow(QPainter& painter, const QRectF& shape, double radius) {
    // save and restore keep NoPen from reaching the drawing that follows.
    painter.save();
    painter.setPen(Qt::NoPen);
    // Six rounded rectangles, 6 down to 1 points larger, each shifted 2 down and at 0.35/6
    // opacity. Areas near the tile lie under more layers, so the shadow darkens toward the tile.
    for (int step = 6; step >= 1; --step) {
        QPainterPath path;
        const QRectF spread = shape.adjusted(-step, -step + 2, step, step + 2);
        path.addRoundedRect(spread, radius + step, radius + step);
        painter.fillPath(path, QColor(0, 0, 0, static_cast<int>(0.35 * 255 / 6.0)));
    }
    painter.restore();
}

}  // namespace

TreemapView::TreemapView(const std::string& home, QWidget* parent)
    : SpaceChart(parent),
      home_(home),
      hoverAnimation_(new QVariantAnimation(this)),
      ageLegend_(new AgeLegendView(this)) {
    // The animation and legend are children of the widget; the legend stays hidden until the age
    // map is on.
    setObjectName(QStringLiteral("treemap"));
    setAccessibleName(tr("Treemap"));
    ageLegend_->hide();
    hoverAnimation_->setStartValue(0.0);
    hoverAnimation_->setEndValue(1.0);
    hoverAnimation_->setDuration(hoverMilliseconds);
    hoverAnimation_->setEasingCurve(QEasingCurve::OutCubic);
    // Each animation step stores the progress and repaints only the two tiles' areas; indexes past
    // the tile list are skipped.
    connect(hoverAnimation_, &QVariantAnimation::valueChanged, this, [this](const QVariant& value) {
        hoverProgress_ = value.toDouble();
        for (const auto& tile : {hoveredTile_, fadingTile_}) {
            if (tile && *tile < tiles_.size()) update(tileArea(*tile));
        }
    });
}

// True whenever the hover animation is not running.
bool TreemapView::hoverSettled() const {
    return hoverAnimation_->state() != QAbstractAnimation::Running;
}

void TreemapView::setContent(const std::vector<FolderSize>& items, bool ageMap, bool colorByType,
                             std::shared_ptr<const DiskIndex> index) {
    // Truncating to the tile cap before comparing means changes past the first 150 items never
    // force a relayout.
    std::vector<FolderSize> cut(
        items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), TreemapTiles::maxTiles)));
    // The same nesting test as layOut. Turning nesting on or off, or swapping the index while
    // nesting, changes the tiles.
    const bool nestedBefore = !ageMap_ && !colorByType_ && index_;
    const bool nestedNow = !ageMap && !colorByType && index;
    const bool relayout = cut != items_ || nestedBefore != nestedNow || (nestedNow && index != index_);
    const bool recolour = ageMap != ageMap_ || colorByType != colorByType_;
    items_ = std::move(cut);
    ageMap_ = ageMap;
    colorByType_ = colorByType;
    index_ = std::move(index);
    // Legend visibility and position are refreshed on every call, with or without a relayout.
    ageLegend_->setVisible(ageMap_);
    placeLegend();
    if (relayout) {
        // Hover indexes refer to the old tile list and would light the wrong tiles.
        hoveredTile_.reset();
        fadingTile_.reset();
        invalidateLayout();
    } else if (recolour) {
        // Colour changes keep tile positions, so only the picture is redrawn.
        invalidatePicture();
    }
}

void TreemapView::setKinds(const std::unordered_map<std::string, FileKind>& kinds) {
    if (kinds == kinds_) return;
    kinds_ = kinds;
    // Kinds affect colours only when colouring by kind without the age map, matching baseColour's
    // order.
    if (colorByType_ && !ageMap_) invalidatePicture();
}

void TreemapView::setAges(const std::unordered_map<std::string, Date>& ages) {
    if (ages == ages_) return;
    ages_ = ages;
    if (ageMap_) invalidatePicture();
}

void TreemapView::setSelected(const std::optional<std::string>& url) {
    if (url == selected_) return;
    selected_ = url;
    // Selection changes only shading, shadow and ring, never the layout.
    invalidatePicture();
}

// Lays out on demand, so the returned list matches the current size and content.
const std::vector<TreemapTile>& TreemapView::tiles() {
    ensureLayout();
    return tiles_;
}

void TreemapView::layOut() {
    ChildrenLookup children;
    if (!ageMap_ && !colorByType_ && index_) {
        // The lambda holds its own shared_ptr, keeping the index alive while the lookup exists.
        children = [index = index_](const std::string& folder) { return index->children(folder); };
    }
    tiles_ =
        TreemapTiles::layout(items_, {0, 0, static_cast<double>(width()), static_cast<double>(height())}, children);
    hoveredTile_.reset();
    fadingTile_.reset();
}

// Precedence: a child takes its folder's hue, then the age map, then kind colouring, then the
// default item colour.
QColor TreemapView::baseColour(std::size_t index) const {
    const TreemapTile& tile = tiles_[index];
    if (tile.isChild) {
        // Neighbouring children alternate two shades of their folder's hue.
        std::size_t parent = index;
        while (parent > 0 && tiles_[parent].isChild) --parent;
        const std::string folderName = lastPathComponent(tiles_[parent].item.url);
        return Colors::fromRgb(Palette::rgb(folderName, 1).deeper(tile.shadeDepth));
    }
    if (ageMap_) {
        const auto found = ages_.find(tile.item.url);
        // An item without a recorded age is passed as no date.
        return ChartColors::age(found == ages_.end() ? std::nullopt : std::optional<Date>(found->second), Date::now());
    }
    if (colorByType_) {
        const auto found = kinds_.find(tile.item.url);
        // Items with no recorded kind get the plain file colour.
        return found == kinds_.end() ? Colors::file() : fileKindColor(found->second);
    }
    return ChartColors::item(lastPathComponent(tile.item.url), tile.item.isFolder, 1);
}

void TreemapView::paintTile(QPainter& painter, std::size_t index, double lift) const {
    const TreemapTile& tile = tiles_[index];
    const QColor base = baseColour(index);
    // Selection is matched by URL, so it holds across relayouts.
    const bool selected = selected_ && *selected_ == tile.item.url;
    const QColor accent = Colors::of(Tone::accent, palette());
    const double inset = tile.isChild ? TreemapTiles::childInset : TreemapTiles::tileInset;
    // The inset, 1 for children and 1.5 for tiles, leaves a gap between neighbouring tiles.
    const QRectF area = toQt(tile.rect).adjusted(inset, inset, -inset, -inset);
    const double w = area.width();
    const double h = area.height();
    // A frame narrower than twice the inset leaves nothing to draw.
    if (w <= 0 || h <= 0) return;
    const QColor ink = Colors::readableText(base);

    if (tile.isChild) {
        const double radius = TreemapTiles::childCornerRadius(w, h);
        QPainterPath shape;
        shape.addRoundedRect(area, radius, radius);
        // Lift blends in up to 10% white; at lift 0 the plain colour is used.
        painter.fillPath(shape, lift > 0 ? Colors::mix(base, Qt::white, 0.1 * lift) : base);
        const ChildTileLabel label = TreemapTiles::childTileLabel(w, h);
        if (label.shown) {
            painter.save();
            // Clipping keeps text inside the rounded corners.
            painter.setClipPath(shape);
            const QRectF textArea = area.adjusted(5, 3, -5, -3);
            const QFont nameFont = TypeScale::systemFont(10, QFont::DemiBold);
            const QFontMetricsF nameMetrics(nameFont);
            painter.setFont(nameFont);
            painter.setPen(ink);
            const QString name = QFontMetricsF(nameFont).elidedText(text(lastPathComponent(tile.item.url)),
                                                                    Qt::ElideRight, textArea.width());
            painter.drawText(QRectF(textArea.left(), textArea.top(), textArea.width(), nameMetrics.height()),
                             Qt::AlignLeft | Qt::AlignTop, name);
            if (label.showsSize) {
                const QFont sizeFont = TypeScale::systemFont(9);
                QColor faded = ink;
                faded.setAlphaF(0.85F);
                painter.setFont(sizeFont);
                painter.setPen(faded);
                painter.drawText(QRectF(textArea.left(), textArea.top() + nameMetrics.height(), textArea.width(),
                                        QFontMetricsF(sizeFont).height()),
                                 Qt::AlignLeft | Qt::AlignTop, text(ByteFormat::longText(tile.item.bytes)));
            }
            painter.restore();
        }
        if (selected) {
            QPainterPath ring;
            // Inset by 1 so the 2-wide stroke stays inside the tile's shape.
            ring.addRoundedRect(area.adjusted(1, 1, -1, -1), std::max(radius - 1, 0.0), std::max(radius - 1, 0.0));
            painter.strokePath(ring, QPen(accent, 2));
        }
        return;
    }

    const double radius = TreemapTiles::tileCornerRadius(w, h);
    QPainterPath shape;
    shape.addRoundedRect(area, radius, radius);
    // Painted before the fill, so the tile covers the shadow's inner part.
    if (selected) paintShadow(painter, area, radius);
    QLinearGradient fill(area.topLeft(), area.bottomLeft());
    // The top blends 4% white, rising to 12% at full lift; the bottom blends 8% black.
    fill.setColorAt(0, Colors::mix(base, Qt::white, 0.04 + 0.08 * lift));
    fill.setColorAt(1, Colors::mix(base, Qt::black, 0.08));
    painter.fillPath(shape, fill);
    // A light edge inside the shape, fading downward.
    QLinearGradient edge(area.topLeft(), area.bottomLeft());
    edge.setColorAt(0, QColor(255, 255, 255, static_cast<int>(0.28 * 255)));
    edge.setColorAt(1, QColor(255, 255, 255, static_cast<int>(0.04 * 255)));
    QPainterPath edgePath;
    // Half of the 0.75 pen, so the edge stroke lies inside the shape.
    const double half = 0.375;
    edgePath.addRoundedRect(area.adjusted(half, half, -half, -half), std::max(radius - half, 0.0),
                            std::max(radius - half, 0.0));
    painter.strokePath(edgePath, QPen(QBrush(edge), 0.75));

    const TileLabel label = TreemapTiles::tileLabel(w, h);
    if (label.shown) {
        painter.save();
        painter.setClipPath(shape);
        // Text sits 8 points in from the sides and 6 from top and bottom.
        const QRectF textArea = area.adjusted(8, 6, -8, -6);
        QColor faded = ink;
        faded.setAlphaF(0.85F);
        const QFont nameFont = TypeScale::systemFont(label.nameFontSize, QFont::DemiBold);
        const QFontMetricsF nameMetrics(nameFont);
        double x = textArea.left();
        if (label.showsSymbol) {
            // The symbol is 10 points times the type scale, centred on the name line; the name
            // starts 4 points after it.
            const int symbolSize = static_cast<int>(std::round(10 * TypeScale::scale()));
            const QPixmap symbol =
                Icons::pixmap(tile.item.isFolder ? QStringLiteral("folder.fill") : QStringLiteral("doc.fill"),
                              symbolSize, faded, painter.device()->devicePixelRatioF());
            painter.drawPixmap(QPointF(x, textArea.top() + (nameMetrics.height() - symbolSize) / 2), symbol);
            x += symbolSize + 4;
        }
        painter.setFont(nameFont);
        painter.setPen(ink);
        const QString name = nameMetrics.elidedText(text(lastPathComponent(tile.item.url)), Qt::ElideRight,
                                                    std::max(textArea.right() - x, 0.0));
        painter.drawText(QRectF(x, textArea.top(), textArea.right() - x, nameMetrics.height()),
                         Qt::AlignLeft | Qt::AlignTop, name);
        const QFont sizeFont = TypeScale::systemFont(label.sizeFontSize);
        painter.setFont(sizeFont);
        painter.setPen(faded);
        // The size line sits 2 points under the name line.
        painter.drawText(QRectF(textArea.left(), textArea.top() + nameMetrics.height() + 2, textArea.width(),
                                QFontMetricsF(sizeFont).height()),
                         Qt::AlignLeft | Qt::AlignTop, text(ByteFormat::longText(tile.item.bytes)));
        painter.restore();
    }
    if (selected) {
        QPainterPath ring;
        // About half of the 2.5 pen, so the ring stays inside the shape.
        const double ringInset = 1.25;
        ring.addRoundedRect(area.adjusted(ringInset, ringInset, -ringInset, -ringInset),
                            std::max(radius - ringInset, 0.0), std::max(radius - ringInset, 0.0));
        painter.strokePath(ring, QPen(accent, 2.5));
    }
}

void TreemapView::paintPicture(QPainter& painter) {
    // Every tile is drawn at lift 0 here; hover lightening is drawn only in the overlay.
    for (std::size_t i = 0; i < tiles_.size(); ++i) paintTile(painter, i, 0);
}

void TreemapView::paintOverlay(QPainter& painter) {
    // In drawing order, so a folder tile repainted never covers its child's own lift.
    std::vector<std::pair<std::size_t, double>> lifted;
    // The fading tile loses lift as the progress rises and is no longer drawn once progress
    // reaches 1.
    if (fadingTile_ && hoverProgress_ < 1) lifted.emplace_back(*fadingTile_, 1 - hoverProgress_);
    if (hoveredTile_) lifted.emplace_back(*hoveredTile_, hoverProgress_);
    // Sorting by tile index puts a folder before its children, because children come after their
    // folder in tiles_.
    std::sort(lifted.begin(), lifted.end());
    for (const auto& [tile, lift] : lifted) paintLifted(painter, tile, lift);
}

void TreemapView::paintLifted(QPainter& painter, std::size_t tile, double lift) const {
    if (tile >= tiles_.size()) return;
    // The tile again, lighter, with its own children on top of it.
    painter.save();
    // Clipping to the tile's area keeps the lighter copy from spilling over neighbouring tiles.
    painter.setClipRect(tileArea(tile));
    paintTile(painter, tile, lift);
    if (!tiles_[tile].isChild) {
        // A folder's lighter repaint covers its children, so they are drawn again on top, at lift
        // 0, up to the first non-child tile.
        for (std::size_t i = tile + 1; i < tiles_.size() && tiles_[i].isChild; ++i) paintTile(painter, i, 0);
    }
    painter.restore();
}

QRect TreemapView::tileArea(std::size_t tile) const {
    // The frame plus room for the selection shadow.
    return toQt(tiles_[tile].rect).toAlignedRect().adjusted(-8, -8, 8, 10);
}

void TreemapView::resizeEvent(QResizeEvent* event) {
    placeLegend();
    QWidget::resizeEvent(event);
}

void TreemapView::placeLegend() {
    ageLegend_->resize(ageLegend_->sizeHint());
    // Keeps the legend at the bottom-left corner, so it is moved again on every resize.
    ageLegend_->move(legendMargin, height() - ageLegend_->height() - legendMargin);
}

std::optional<std::size_t> TreemapView::tileAt(const QPointF& point) {
    ensureLayout();
    return TreemapTiles::hit(tiles_, {point.x(), point.y()});
}

void TreemapView::setHovered(const std::optional<std::size_t>& tile) {
    // Moving within the same tile leaves the running animation alone.
    if (tile == hoveredTile_) return;
    // The old lifted areas are repainted so their lighter copies are cleared.
    if (hoveredTile_ && *hoveredTile_ < tiles_.size()) update(tileArea(*hoveredTile_));
    if (fadingTile_ && *fadingTile_ < tiles_.size()) update(tileArea(*fadingTile_));
    // The previous hover becomes the fading tile; a tile still fading from before is dropped
    // mid-fade.
    fadingTile_ = hoveredTile_;
    hoveredTile_ = tile;
    hoverProgress_ = 0;
    hoverAnimation_->stop();
    // Stopping first makes the animation restart from 0 even when it is mid-run.
    hoverAnimation_->start();
    if (tile) {
        update(tileArea(*tile));
        hoveredUrl_ = tiles_[*tile].item.url;
    } else {
        hoveredUrl_.reset();
    }
}

void TreemapView::pointerMoved(const std::optional<QPointF>& point) {
    // No point, as when the pointer leaves, clears the hover.
    setHovered(point ? tileAt(*point) : std::nullopt);
}

std::optional<FolderSize> TreemapView::itemAt(const QPointF& point) {
    const auto tile = tileAt(point);
    if (!tile) return std::nullopt;
    return tiles_[*tile].item;
}

QString TreemapView::hoverTextAt(const QPointF& point) {
    const auto tile = tileAt(point);
    // Points outside every tile give an empty string.
    return tile ? text(SpaceText::hover(tiles_[*tile].item, true, home_)) : QString();
}

}  // namespace korvane
