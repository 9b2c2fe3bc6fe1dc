/*
 * Builds one row of a size list: an icon, a name column with an optional parent path and size bar,
 * the size text and a reveal button. SizeBar paints a faint track and, over it, a fill whose width
 * comes from barWidth, so the drawing and the static rule share one formula. Whether the row got
 * an onOpen_ action decides the chevron, the tooltip, the cursor and whether a release in
 * mouseReleaseEvent does anything. The reveal button and the attached file menu act on the item's
 * path.
 */
#include "popover/sized_item_row.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>
#include <QVBoxLayout>

#include <algorithm>

#include "cleanup/byte_format.h"
#include "cleanup/path_display.h"
#include "popover/refresher.h"
#include "ui/colors.h"
#include "ui/file_actions.h"
#include "ui/file_commands.h"
#include "ui/file_icon.h"
#include "ui/plain_tool_tip.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

// The 3-point size bar: a faint capsule track with the item's share over it.
class SizeBar : public QWidget {
public:
    // The row only creates a bar when the list's largest size is at least 1, so `largest_` here is
    // always usable as a divisor.
    SizeBar(std::int64_t bytes, std::int64_t largest) : bytes_(bytes), largest_(largest) {
        setFixedHeight(3);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QColor track = Colors::secondaryText(palette());
        track.setAlphaF(0.15f);
        painter.setPen(Qt::NoPen);
        painter.setBrush(track);
        // The track always spans the whole widget; the fill is drawn over it from the left edge.
        painter.drawRoundedRect(QRectF(rect()), 1.5, 1.5);
        const auto width = SizedItemRow::barWidth(bytes_, largest_, this->width());
        // No fill when barWidth rejects the largest value (below 1).
        if (!width) return;
        QColor fill = Colors::of(Tone::accent, palette());
        fill.setAlphaF(0.8f);
        painter.setBrush(fill);
        painter.drawRoundedRect(QRectF(0, 0, *width, height()), 1.5, 1.5);
    }

private:
    std::int64_t bytes_;
    std::int64_t largest_;
};

}  // namespace

// Worked numbers: bytes 50, largest 200, available 120 give share 0.25 and width 30. Bytes 1
// against a largest of 1e9 would round to almost 0 and is raised to the 3-pixel minimum. Bytes
// above largest are capped at the full width, and negative bytes count as 0, so they also get 3.
std::optional<double> SizedItemRow::barWidth(std::int64_t bytes, std::optional<std::int64_t> largest,
                                             double available) {
    if (!largest || *largest < 1) return std::nullopt;
    const double share = static_cast<double>(std::max<std::int64_t>(bytes, 0)) / static_cast<double>(*largest);
    return std::max(3.0, available * std::min(share, 1.0));
}

SizedItemRow::SizedItemRow(const FolderSize& item, bool showsFullPath, std::optional<std::int64_t> largest,
                           std::function<void()> onOpen, const std::string& home, QWidget* parent)
    : QWidget(parent), onOpen_(std::move(onOpen)) {
    setObjectName(QStringLiteral("sizedItem"));
    const QString path = QString::fromStdString(item.url);
    setProperty("path", path);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(new FileIcon(path, 22));

    auto* column = Layouts::column(2);
    auto* nameLine = Layouts::row(4);
    auto* name = new TextLabel(QFileInfo(path).fileName());
    name->setObjectName(QStringLiteral("name"));
    name->setElideMiddle(true);
    // Its whole width while the row has room (the chevron follows it), shortened only when
    // the row is too narrow.
    name->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    name->setMinimumWidth(TypeScale::pixels(30));
    nameLine->layout()->addWidget(name);
    if (onOpen_) {
        auto* chevron = new SymbolIcon(QStringLiteral("chevron.right"), TypeScale::referenceSize(TextStyle::caption2),
                                       Tone::tertiary);
        nameLine->layout()->addWidget(chevron);
    }
    // The stretch after the name (and chevron) keeps the chevron beside the name instead of pushed
    // to the row's far end.
    static_cast<QHBoxLayout*>(nameLine->layout())->addStretch(1);
    column->layout()->addWidget(nameLine);
    // The parent folder, with the home prefix shortened by PathDisplay::tilde; it is only shown
    // when the list asks for full paths.
    const QString parentPath = QString::fromStdString(PathDisplay::tilde(QFileInfo(path).path().toStdString(), home));
    if (showsFullPath) {
        auto* where = new TextLabel(parentPath, TextStyle::caption, Tone::secondary);
        where->setObjectName(QStringLiteral("where"));
        where->setElideMiddle(true);
        column->layout()->addWidget(where);
    }
    // Same rule as barWidth: without a largest of at least 1 the row has no bar at all.
    if (largest && *largest >= 1) column->layout()->addWidget(new SizeBar(item.bytes, *largest));
    layout->addWidget(column, 1);
    layout->addSpacing(6);
    auto* size =
        new TextLabel(QString::fromStdString(ByteFormat::longText(item.bytes)), TextStyle::body, Tone::secondary);
    size->setObjectName(QStringLiteral("size"));
    layout->addWidget(size);
    auto* reveal = new SymbolButton(QStringLiteral("arrow.right.circle.fill"), 14);
    reveal->setObjectName(QStringLiteral("reveal"));
    reveal->setToolTip(QStringLiteral("Show in Files"));
    reveal->setAccessibleName(QStringLiteral("Show in Files"));
    // The path is copied into the lambda, so the button does not depend on `item` outliving the
    // constructor.
    connect(reveal, &SymbolButton::clicked, this, [url = item.url] { FileCommands::reveal(url); });
    layout->addWidget(reveal);

    // An openable row's tooltip hints at opening; otherwise it shows the item's own shortened
    // path.
    setToolTip(onOpen_ ? QStringLiteral("Show what's inside")
                       : plainToolTip(QString::fromStdString(PathDisplay::tilde(item.url, home))));
    setCursor(onOpen_ ? Qt::PointingHandCursor : Qt::ArrowCursor);
    FileActions::attach(this, item.url);
}

void SizedItemRow::mouseReleaseEvent(QMouseEvent* event) {
    // Only a left-button release that ends inside the row counts, so pressing and dragging off the
    // row does nothing; rows without an action ignore clicks.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && onOpen_) {
        // The list may rebuild at once; run the action after this event is done.
        QMetaObject::invokeMethod(
            this, [open = onOpen_] { open(); }, Qt::QueuedConnection);
    }
    // The base class still receives every release, handled or not.
    QWidget::mouseReleaseEvent(event);
}

}  // namespace korvane
