#include "spacemap/bubble_chart.h"

#include <QFontMetricsF>
#include <QPainter>

#include "cleanup/byte_format.h"
#include "index/disk_index.h"
#include "platform/path_parts.h"
#include "spacemap/chart_colors_qt.h"
#include "spacemap/space_text.h"
#include "ui/type_scale.h"

namespace korvane {

BubbleChart::BubbleChart(const std::string& home, QWidget* parent) : SpaceChart(parent), home_(home) {
    setObjectName(QStringLiteral("bubbles"));
    setAccessibleName(tr("Bubbles"));
}

void BubbleChart::setContent(const std::vector<FolderSize>& items, std::shared_ptr<const DiskIndex> index,
                             const std::optional<std::unordered_map<std::string, FileKind>>& kinds) {
    std::vector<FolderSize> cut(
        items.begin(), items.begin() + static_cast<std::ptrdiff_t>(std::min(items.size(), BubblePicture::maxItems)));
    if (cut != items_ || index != index_) {
        items_ = std::move(cut);
        index_ = std::move(index);
        invalidateLayout();
    }
    if (kinds != kinds_) {
        kinds_ = kinds;
        invalidatePicture();
    }
}

void BubbleChart::setSelected(const std::optional<std::string>& url) {
    if (url == selected_) return;
    selected_ = url;
    update();
}

const std::vector<ChartBubble>& BubbleChart::bubbles() {
    ensureLayout();
    return bubbles_;
}

void BubbleChart::layOut() {
    ChildrenLookup children;
    if (index_) children = [index = index_](const std::string& folder) { return index->children(folder); };
    bubbles_ =
        BubblePicture::layout(items_, {0, 0, static_cast<double>(width()), static_cast<double>(height())}, children);
}

QColor BubbleChart::colourOf(const ChartBubble& bubble) const {
    if (kinds_) {
        const auto found = kinds_->find(bubble.item.url);
        return ChartColors::kindOrUnknown(found == kinds_->end() ? std::nullopt
                                                                 : std::optional<FileKind>(found->second));
    }
    return ChartColors::item(lastPathComponent(bubble.item.url), bubble.item.isFolder, bubble.depth);
}

void BubbleChart::paintPicture(QPainter& painter) {
    const QFont font = TypeScale::font(TextStyle::caption, QFont::Bold);
    const QFontMetricsF metrics(font);
    for (const ChartBubble& bubble : bubbles_) {
        const QPointF center(bubble.circle.center.x, bubble.circle.center.y);
        const double r = bubble.circle.radius;
        // Children show as light discs on their folder's colour.
        QColor fill = bubble.depth == 1 ? colourOf(bubble) : QColor(Qt::white);
        fill.setAlphaF(bubble.depth == 1 ? 0.85F : 0.35F);
        painter.setBrush(fill);
        painter.setPen(Qt::NoPen);
        painter.drawEllipse(center, r, r);
        if (bubble.depth != 1 || r <= BubblePicture::labelMinRadius) continue;
        // Two lines centred low in the bubble; not clipped to it.
        const ChartPoint at = BubblePicture::labelCenter(bubble.circle);
        const QString label = QString::fromStdString(lastPathComponent(bubble.item.url)) + QLatin1Char('\n') +
                              QString::fromStdString(ByteFormat::longText(bubble.item.bytes));
        const double boxWidth = 2 * r;
        const double boxHeight = 2 * metrics.height();
        painter.setFont(font);
        painter.setPen(Qt::white);
        painter.drawText(QRectF(at.x - boxWidth / 2, at.y - boxHeight / 2, boxWidth, boxHeight),
                         Qt::AlignCenter | Qt::TextDontClip, label);
    }
}

void BubbleChart::paintOverlay(QPainter& painter) {
    if (!selected_) return;
    painter.setBrush(Qt::NoBrush);
    painter.setPen(QPen(Qt::white, 2.5));
    for (const ChartBubble& bubble : bubbles_) {
        if (bubble.item.url != *selected_) continue;
        const double r = std::max(bubble.circle.radius - 1, 0.0);
        painter.drawEllipse(QPointF(bubble.circle.center.x, bubble.circle.center.y), r, r);
    }
}

std::optional<FolderSize> BubbleChart::itemAt(const QPointF& point) {
    ensureLayout();
    const auto hit = BubblePicture::hit(bubbles_, {point.x(), point.y()});
    if (!hit) return std::nullopt;
    return bubbles_[*hit].item;
}

QString BubbleChart::hoverTextAt(const QPointF& point) {
    const auto item = itemAt(point);
    return item ? QString::fromStdString(SpaceText::hover(*item, true, home_)) : QString();
}

}  // namespace korvane
