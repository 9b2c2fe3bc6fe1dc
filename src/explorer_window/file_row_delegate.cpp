/*
 * Paints each row of a file list straight from the FileListModel and handles left-clicks on a
 * row's tick box and reveal symbol. An item reads, left to right: an optional tick box, the file
 * icon, the title over the detail line, an optional size, and the reveal symbol. A heading is a
 * bold title with optional right-aligned trailing text. Static caches hold icons per suffix and
 * reveal pixmaps per tint, pixel ratio and side.
 */
#include "explorer_window/file_row_delegate.h"

#include <QApplication>
#include <QFileInfo>
#include <QMouseEvent>
#include <QPainter>
#include <QPainterPath>

#include "cleanup/byte_format.h"
#include "explorer_window/file_list_model.h"
#include "ui/colors.h"
#include "ui/file_commands.h"
#include "ui/file_icon.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// iconSide is the icon square's side before TypeScale::pixels scales it. gap is the space between
// the parts of a row.
constexpr int iconSide = 28;
constexpr int gap = 10;

// The tick box and the reveal symbol grow with the desktop's font as the row's text does.
int checkSide() {
    return TypeScale::atLeastPixels(16);
}

int revealSide() {
    return TypeScale::atLeastPixels(16);
}

// The cache key includes tint, device pixel ratio and side, so a font change or a screen with
// another ratio makes a new entry rather than reusing a wrongly sized pixmap.
QPixmap revealPixmap(const QColor& tint, qreal ratio) {
    static QHash<QString, QPixmap> cache;
    const int side = revealSide();
    const QString key = tint.name(QColor::HexArgb) + QString::number(ratio) + QLatin1Char('/') + QString::number(side);
    auto found = cache.find(key);
    if (found == cache.end()) {
        found = cache.insert(key, Icons::pixmap(QStringLiteral("arrow.right.circle.fill"), side, tint, ratio));
    }
    return *found;
}

}  // namespace

FileRowDelegate::FileRowDelegate(const FileListModel* model, QObject* parent)
    : QStyledItemDelegate(parent), model_(model) {}

QRect FileRowDelegate::checkRect(const QRect& row) {
    const int side = checkSide();
    // The box sits sideMargin in from the left and is centred vertically, one pixel low. For
    // example, a 40-pixel row at top 0 with side 16 gives y = 19 - 8 + 1 = 12.
    return QRect(row.left() + sideMargin, row.center().y() - side / 2 + 1, side, side);
}

QRect FileRowDelegate::revealRect(const QRect& row) {
    const int side = revealSide();
    // QRect::right() is the last pixel column, hence the +1. With right 399 and side 16, the box
    // starts at 384 - sideMargin.
    return QRect(row.right() - sideMargin - side + 1, row.center().y() - side / 2 + 1, side, side);
}

QIcon FileRowDelegate::iconFor(const QString& path, bool isFolder) {
    static QHash<QString, QIcon> cache;
    // Icons are cached per lower-cased suffix, and all folders share the '/' key. Every file with
    // a given extension therefore shows the icon first looked up for it.
    const QString key = isFolder ? QStringLiteral("/") : QFileInfo(path).suffix().toLower();
    auto found = cache.find(key);
    if (found == cache.end()) found = cache.insert(key, FileIcon::iconFor(path));
    return *found;
}

void FileRowDelegate::paintIcon(QPainter* painter, const QRect& square, const QString& path, bool isFolder) {
    // The pixmap is made at the device's pixel ratio so it stays sharp on scaled screens. The
    // ratio is 1.0 when the painter has no device.
    const qreal ratio = painter->device() ? painter->device()->devicePixelRatioF() : 1.0;
    const QPixmap picture = FileIcon::fullColour(iconFor(path, isFolder), qRound(square.width() * ratio));
    painter->save();
    painter->setRenderHint(QPainter::SmoothPixmapTransform);
    painter->drawPixmap(square, picture);
    painter->restore();
}

QSize FileRowDelegate::sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const bool heading = model_->rowAt(index.row()).kind == FileListRow::Kind::heading;
    // Height depends only on the row's kind, never on its texts.
    return QSize(option.rect.width(), TypeScale::pixels(heading ? headingHeight : itemHeight));
}

void FileRowDelegate::paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const {
    const FileListRow& row = model_->rowAt(index.row());
    const QPalette& palette = option.palette;
    const QRect rect = option.rect;
    painter->save();
    painter->setRenderHint(QPainter::Antialiasing);
    if (row.kind == FileListRow::Kind::heading) {
        QFont font = TypeScale::font(TextStyle::subheadline, QFont::DemiBold);
        painter->setFont(font);
        const QRect text = rect.adjusted(sideMargin, 10, -sideMargin, -4);
        painter->setPen(Colors::of(Tone::heading, palette));
        painter->drawText(text, Qt::AlignLeft | Qt::AlignBottom, row.title);
        if (!row.detail.isEmpty()) {
            painter->setFont(TypeScale::font(TextStyle::subheadline));
            painter->setPen(Colors::secondaryText(palette));
            painter->drawText(text, Qt::AlignRight | Qt::AlignBottom, row.detail);
        }
        KitStyle::drawRowFocusRing(painter, option, option.widget, QRectF(rect).adjusted(4, 1, -4, -1), 6,
                                   palette.color(QPalette::Base));
        painter->restore();
        return;
    }

    // Alternating grounds count from the row's heading, so every section starts alike.
    int position = 0;
    // This counts the items between this row and the nearest heading above, or the top. The first
    // item of each section is position 0 and stays plain. The second item is position 1 and gets
    // the tint.
    for (int above = index.row() - 1; above >= 0 && model_->rowAt(above).kind == FileListRow::Kind::item; --above) {
        ++position;
    }
    const QRectF ground = QRectF(rect).adjusted(4, 1, -4, -1);
    QColor under = palette.color(QPalette::Base);
    // A selected row takes an accent fill, stronger on dark palettes. under becomes that blend, so
    // the focus ring is drawn against the colour actually beneath it.
    if (option.state & QStyle::State_Selected) {
        QColor selection = Colors::of(Tone::accent, palette);
        const double opacity = Colors::isDark(palette) ? 0.38 : 0.2;
        selection.setAlphaF(opacity);
        QPainterPath shape;
        shape.addRoundedRect(ground, 6, 6);
        painter->fillPath(shape, selection);
        under = Colors::mix(under, Colors::of(Tone::accent, palette), opacity);
    } else if (position % 2 == 1) {
        QPainterPath shape;
        shape.addRoundedRect(ground, 6, 6);
        // Odd rows get the card surface mixed 4% toward the text colour.
        under = Colors::mix(Colors::surface(1, palette), palette.color(QPalette::Text), 0.04);
        painter->fillPath(shape, under);
    }
    KitStyle::drawRowFocusRing(painter, option, option.widget, ground, 6, under);

    int x = rect.left() + sideMargin;
    // The tick box is the style's own check indicator, drawn through the widget's style when there
    // is a widget. The text starts past it.
    if (row.checkable) {
        QStyleOptionButton box;
        box.rect = checkRect(rect);
        box.state = QStyle::State_Enabled | (row.checked ? QStyle::State_On : QStyle::State_Off);
        box.palette = palette;
        const QWidget* widget = option.widget;
        QStyle* style = widget ? widget->style() : QApplication::style();
        style->drawPrimitive(QStyle::PE_IndicatorCheckBox, &box, painter, widget);
        x += checkSide() + gap;
    }
    const int side = TypeScale::pixels(iconSide);
    const QRect iconRect(x, rect.center().y() - side / 2 + 1, side, side);
    paintIcon(painter, iconRect, row.path, row.isFolder);
    x += side + gap;

    const QRect reveal = revealRect(rect);
    painter->drawPixmap(reveal.topLeft(),
                        revealPixmap(Colors::secondaryText(palette), painter->device()->devicePixelRatioF()));
    // The reveal symbol is placed first, and the size and texts fit into the space left of it.
    int right = reveal.left() - gap;
    const QFont body = TypeScale::font(TextStyle::body);
    if (row.bytes) {
        const QString size = QString::fromStdString(ByteFormat::longText(*row.bytes));
        const QFontMetrics metrics(body);
        const int width = metrics.horizontalAdvance(size);
        painter->setFont(body);
        painter->setPen(Colors::secondaryText(palette));
        painter->drawText(QRect(right - width, rect.top(), width, rect.height()), Qt::AlignRight | Qt::AlignVCenter,
                          size);
        right -= width + gap;
    }
    // The width is clamped at zero so a very narrow row elides to nothing instead of getting a
    // negative width.
    const int width = std::max(0, right - x);
    const QFont detailFont = TypeScale::font(TextStyle::callout);
    const QFontMetrics titleMetrics(body);
    const QFontMetrics detailMetrics(detailFont);
    const int textHeight = titleMetrics.height() + 1 + detailMetrics.height();
    // The title and detail lines, one pixel apart, are centred as a block in the row.
    const int top = rect.center().y() - textHeight / 2 + 1;
    painter->setFont(body);
    painter->setPen(palette.color(QPalette::Text));
    painter->drawText(QRect(x, top, width, titleMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                      titleMetrics.elidedText(row.title, Qt::ElideMiddle, width));
    painter->setFont(detailFont);
    painter->setPen(Colors::secondaryText(palette));
    painter->drawText(QRect(x, top + titleMetrics.height() + 1, width, detailMetrics.height()),
                      Qt::AlignLeft | Qt::AlignVCenter, detailMetrics.elidedText(row.detail, Qt::ElideMiddle, width));
    painter->restore();
}

bool FileRowDelegate::editorEvent(QEvent* event, QAbstractItemModel*, const QStyleOptionViewItem& option,
                                  const QModelIndex& index) {
    // Press and release on a symbol are both consumed, but the action fires only on release. Other
    // events and other buttons go back to the view.
    if (event->type() != QEvent::MouseButtonRelease && event->type() != QEvent::MouseButtonPress) return false;
    const auto* mouse = static_cast<QMouseEvent*>(event);
    if (mouse->button() != Qt::LeftButton) return false;
    const FileListRow& row = model_->rowAt(index.row());
    if (row.kind != FileListRow::Kind::item) return false;
    const QPoint at = mouse->position().toPoint();
    // Each hit area extends 4 pixels past its symbol on every side. The reveal symbol answers on
    // every item row, the tick box only on checkable ones.
    const bool onCheck = row.checkable && checkRect(option.rect).adjusted(-4, -4, 4, 4).contains(at);
    const bool onReveal = revealRect(option.rect).adjusted(-4, -4, 4, 4).contains(at);
    if (!onCheck && !onReveal) return false;
    if (event->type() == QEvent::MouseButtonRelease) {
        if (onCheck) emit toggled(index.row());
        // Reveal acts on the row's url, not the displayed path.
        if (onReveal) FileCommands::reveal(row.url);
    }
    return true;
}

}  // namespace korvane
