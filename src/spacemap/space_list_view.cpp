/*
 * Implements the list mode as a QListView over SpaceListModel, with a delegate that paints each
 * row itself. Qt's own selection and editing are turned off, because the selected row is a model
 * role the page sets. Presses, double clicks and context menus are mapped to rows with indexAt and
 * reported with the same item signals the charts emit.
 */
#include "spacemap/space_list_view.h"

#include <QContextMenuEvent>
#include <QFontMetricsF>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "cleanup/byte_format.h"
#include "spacemap/inspector_facts.h"
#include "spacemap/space_list_model.h"
#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// Row lengths in type-scale points, multiplied by TypeScale::scale() while painting.
constexpr double sidePadding = 10;
constexpr double spacing = 8;
constexpr double symbolWidth = 16;

// Paints one row: symbol, name, share bar, size.
class SpaceRowDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex&) const override {
        // Every row has the same height, which matches setUniformItemSizes in the constructor. The
        // width follows the view.
        return {option.rect.width(), TypeScale::pixels(SpaceListView::rowHeight)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        // The static cast relies on this delegate being used only with a SpaceListModel, as the
        // constructor below sets up.
        const auto* rows = static_cast<const SpaceListModel*>(index.model());
        const FolderSize& item = rows->item(index.row());
        const QPalette& palette = option.palette;
        const QColor accent = Colors::of(Tone::accent, palette);
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRectF row = option.rect;
        QColor under = palette.color(QPalette::Base);
        if (index.data(SpaceListModel::selectedRole).toBool()) {
            QColor tint = accent;
            tint.setAlphaF(0.15F);
            painter->fillRect(row, tint);
            // The focus ring is given the colour under it, which for the selected row is the base
            // colour mixed with the same 15% accent.
            under = Colors::mix(under, accent, 0.15);
        }
        KitStyle::drawRowFocusRing(painter, option, option.widget, row, 4, under);
        const QColor secondary = Colors::secondaryText(palette);
        const double middle = row.center().y();
        // The row's lengths are points of the type scale, so the size and the name keep
        // their room as the desktop's font grows.
        const double scale = TypeScale::scale();
        const double gap = spacing * scale;
        double x = row.left() + sidePadding * scale;
        const int symbolPixels = static_cast<int>(std::round(14 * scale));
        const QPixmap symbol = Icons::pixmap(item.isFolder ? QStringLiteral("folder") : QStringLiteral("doc"),
                                             symbolPixels, secondary, painter->device()->devicePixelRatioF());
        // The symbol is centred both in a slot symbolWidth points wide and vertically on the row.
        painter->drawPixmap(QPointF(x + (symbolWidth * scale - symbolPixels) / 2, middle - symbolPixels / 2.0), symbol);
        x += symbolWidth * scale + gap;

        const double right = row.right() - sidePadding * scale;
        const double sizeWidth = SpaceListView::sizeWidth * scale;
        const double barHeight = SpaceListView::barHeight * scale;
        // The layout runs leftward from the row's right edge: the size text takes the last
        // sizeWidth points, the bar slot sits one gap before it, and the name gets what is left.
        // At scale 1 in a 400-wide row starting at 0: right = 390, the size area spans 310–390,
        // the bar slot 182–302, and the name runs from 34 to 174.
        const QRectF sizeArea(right - sizeWidth, row.top(), sizeWidth, row.height());
        const QRectF slot(sizeArea.left() - gap - SpaceListView::barWidth * scale, middle - barHeight / 2,
                          SpaceListView::barWidth * scale, barHeight);
        // The fill comes from the item's bytes against the folder total and the slot width. A fill
        // of zero or less draws no bar at all.
        const double fill = InspectorFacts::listBarWidth(slot.width(), item.bytes, rows->mapSize());
        if (fill > 0) {
            QPainterPath bar;
            bar.addRoundedRect(QRectF(slot.left(), slot.top(), fill, slot.height()), 3, 3);
            QColor barColour = accent;
            barColour.setAlphaF(0.6F);
            painter->fillPath(bar, barColour);
        }

        const QFont body = TypeScale::font(TextStyle::body);
        painter->setFont(body);
        painter->setPen(Colors::primaryText(palette));
        // Clamped at zero so that a very narrow view gives an empty name rather than a negative
        // width.
        const double nameWidth = std::max(slot.left() - gap - x, 0.0);
        const QString name =
            QFontMetricsF(body).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideMiddle, nameWidth);
        painter->drawText(QRectF(x, row.top(), nameWidth, row.height()), Qt::AlignLeft | Qt::AlignVCenter, name);
        painter->setPen(secondary);
        painter->drawText(sizeArea, Qt::AlignRight | Qt::AlignVCenter,
                          QString::fromStdString(ByteFormat::longText(item.bytes)));
        painter->restore();
    }
};

}  // namespace

SpaceListView::SpaceListView(QWidget* parent) : QListView(parent), model_(new SpaceListModel(this)) {
    setObjectName(QStringLiteral("spaceList"));
    setAccessibleName(tr("List"));
    setModel(model_);
    setItemDelegate(new SpaceRowDelegate(this));
    // The selected row comes from the model's selectedRole, which the page sets, so Qt's own
    // selection would only get in its way.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setUniformItemSizes(true);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMouseTracking(true);
}

void SpaceListView::setItems(const std::vector<FolderSize>& items, std::int64_t mapSize) {
    model_->setItems(items, mapSize);
}

void SpaceListView::setSelected(const std::optional<std::string>& url) {
    model_->setSelected(url);
}

void SpaceListView::mousePressEvent(QMouseEvent* event) {
    // The base handler runs first so Qt's usual press handling still happens. After it, only a
    // left press on a row asks for selection.
    QListView::mousePressEvent(event);
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex row = indexAt(event->position().toPoint());
    if (row.isValid()) emit selectRequested(model_->item(row.row()));
}

void SpaceListView::mouseDoubleClickEvent(QMouseEvent* event) {
    // The base handler is not called, so QListView's own double-click handling does not run here.
    if (event->button() != Qt::LeftButton) return;
    const QModelIndex row = indexAt(event->position().toPoint());
    if (row.isValid()) emit openRequested(model_->item(row.row()));
}

void SpaceListView::contextMenuEvent(QContextMenuEvent* event) {
    const QModelIndex row = indexAt(event->pos());
    // A right click away from every row shows no menu.
    if (row.isValid()) emit menuRequested(model_->item(row.row()), event->globalPos());
}

}  // namespace korvane
