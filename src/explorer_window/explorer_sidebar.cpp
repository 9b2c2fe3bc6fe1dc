/*
 * Builds the sidebar as one flat list: a heading row for each group, followed by one selectable
 * row for each of its sections, all in a QStandardItemModel. Custom roles mark headings and carry
 * the section number and the badge count. The delegate paints headings as captions and section
 * rows with symbol, title and an optional pill badge, filling the selected row with the accent
 * colour. moveCursor keeps keyboard moves off headings. setSection changes the selection under a
 * guard flag, so the currentChanged handler does not report the shell's own change back as
 * sectionChosen.
 */
#include "explorer_window/explorer_sidebar.h"

#include <QPainter>
#include <QPainterPath>
#include <QStyledItemDelegate>

#include "explorer_window/explorer_pages.h"
#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/kit_style.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// Offsets above Qt::UserRole keep clear of Qt's own roles; sectionRole holds the ExplorerSection
// cast to int.
constexpr int sectionRole = Qt::UserRole + 1;
constexpr int headingRole = Qt::UserRole + 2;
constexpr int badgeRole = Qt::UserRole + 3;

class SidebarDelegate : public QStyledItemDelegate {
public:
    using QStyledItemDelegate::QStyledItemDelegate;

    QSize sizeHint(const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const bool heading = index.data(headingRole).toBool();
        return {option.rect.width(),
                TypeScale::pixels(heading ? ExplorerSidebar::headingHeight : ExplorerSidebar::rowHeight)};
    }

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        const QPalette& palette = option.palette;
        painter->save();
        painter->setRenderHint(QPainter::Antialiasing);
        const QRect rect = option.rect;
        // Heading rows draw only their caption, bottom-aligned, 12 px from the left and 4 px above
        // the row's foot.
        if (index.data(headingRole).toBool()) {
            painter->setFont(TypeScale::font(TextStyle::subheadline, QFont::DemiBold));
            painter->setPen(Colors::secondaryText(palette));
            painter->drawText(rect.adjusted(12, 0, -8, -4), Qt::AlignLeft | Qt::AlignBottom,
                              index.data(Qt::DisplayRole).toString());
            painter->restore();
            return;
        }
        const bool selected = option.state & QStyle::State_Selected;
        // The ground is inset 6 px at the sides and 1 px at top and bottom, so two stacked rows
        // never touch. Selection swaps text and symbol to a colour readable on the accent fill,
        // and under tells the focus ring what it is drawn on.
        const QRectF ground = QRectF(rect).adjusted(6, 1, -6, -1);
        QColor text = palette.color(QPalette::Text);
        QColor symbol = Colors::of(Tone::accent, palette);
        QColor under = Colors::surface(1, palette);
        if (selected) {
            QPainterPath shape;
            shape.addRoundedRect(ground, 6, 6);
            const QColor fill = Colors::of(Tone::accent, palette);
            painter->fillPath(shape, fill);
            text = Colors::readableText(fill);
            symbol = text;
            under = fill;
        }
        KitStyle::drawRowFocusRing(painter, option, option.widget, ground, 6, under);
        const int side = TypeScale::pixels(16);
        painter->drawPixmap(rect.left() + 14, rect.center().y() - side / 2 + 1,
                            Icons::pixmap(index.data(Qt::DecorationRole).toString(), side, symbol,
                                          painter->device()->devicePixelRatioF()));
        int right = rect.right() - 14;
        const int badge = index.data(badgeRole).toInt();
        const QFont body = TypeScale::font(TextStyle::body);
        if (badge > 0) {
            const QFont small = TypeScale::font(TextStyle::caption, QFont::DemiBold);
            const QString number = QString::number(badge);
            const int height = TypeScale::pixels(16);
            // The pill is at least 18 scaled pixels wide, otherwise text width plus 10. A "3" gets
            // the minimum, and a number 20 px wide gets 30. right then moves left by the width
            // plus 6, so the title stops short of the pill.
            const int width = std::max(TypeScale::pixels(18), QFontMetrics(small).horizontalAdvance(number) + 10);
            const QRectF pill(right - width + 1, rect.center().y() - height / 2, width, height);
            QPainterPath shape;
            shape.addRoundedRect(pill, height / 2.0, height / 2.0);
            QColor fill = selected ? text : Colors::secondaryText(palette);
            fill.setAlphaF(selected ? 0.25 : 0.22);
            painter->fillPath(shape, fill);
            painter->setFont(small);
            painter->setPen(selected ? text : palette.color(QPalette::Text));
            painter->drawText(pill, Qt::AlignCenter, number);
            right -= width + 6;
        }
        painter->setFont(body);
        painter->setPen(text);
        // The title starts after the 14 px inset, the 16 px symbol and an 8 px gap. Its width is
        // clamped at zero when a badge leaves no room, and the text is elided to fit.
        const QRect title(rect.left() + 14 + side + 8, rect.top(), std::max(0, right - (rect.left() + 14 + side + 8)),
                          rect.height());
        painter->drawText(
            title, Qt::AlignLeft | Qt::AlignVCenter,
            QFontMetrics(body).elidedText(index.data(Qt::DisplayRole).toString(), Qt::ElideRight, title.width()));
        painter->restore();
    }
};

}  // namespace

ExplorerSidebar::ExplorerSidebar(QWidget* parent) : QListView(parent), items_(new QStandardItemModel(this)) {
    setObjectName(QStringLiteral("sidebar"));
    setAccessibleName(tr("Sections"));
    for (const ExplorerSections::Group& group : ExplorerSections::groups()) {
        auto* heading = new QStandardItem(QString::fromUtf8(group.title.data(), static_cast<int>(group.title.size())));
        heading->setData(true, headingRole);
        // Enabled but not selectable, so a click on a heading never becomes the selection.
        heading->setFlags(Qt::ItemIsEnabled);
        items_->appendRow(heading);
        for (ExplorerSection section : group.sections) {
            auto* row = new QStandardItem(ExplorerPages::title(section));
            const std::string_view icon = ExplorerSections::icon(section);
            row->setData(QString::fromUtf8(icon.data(), static_cast<int>(icon.size())), Qt::DecorationRole);
            row->setData(static_cast<int>(section), sectionRole);
            row->setData(false, headingRole);
            // Zero means no pill; the delegate draws one only above 0.
            row->setData(0, badgeRole);
            row->setFlags(Qt::ItemIsEnabled | Qt::ItemIsSelectable);
            items_->appendRow(row);
        }
    }
    setModel(items_);
    setItemDelegate(new SidebarDelegate(this));
    setSelectionMode(QAbstractItemView::SingleSelection);
    setFrameShape(QFrame::NoFrame);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(TypeScale::pixels(180));
    setMaximumWidth(TypeScale::pixels(260));
    // The ground is painted from the palette of the moment (see paintEvent), so it follows
    // a switch of appearance together with the texts drawn on it.
    viewport()->setAutoFillBackground(false);
    connect(selectionModel(), &QItemSelectionModel::currentChanged, this, [this](const QModelIndex& current) {
        // The guard is set by setSection around its own changes; headings and an invalid index
        // never emit.
        if (settingSelection_ || !current.isValid() || current.data(headingRole).toBool()) return;
        emit sectionChosen(static_cast<ExplorerSection>(current.data(sectionRole).toInt()));
    });
}

void ExplorerSidebar::paintEvent(QPaintEvent* event) {
    {
        // The inner scope ends this painter before the base class opens its own on the same
        // viewport.
        QPainter painter(viewport());
        painter.fillRect(viewport()->rect(), Colors::surface(1, palette()));
    }
    QListView::paintEvent(event);
}

QModelIndex ExplorerSidebar::moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) {
    const QModelIndex next = QListView::moveCursor(action, modifiers);
    if (!next.isValid() || !next.data(headingRole).toBool()) return next;
    // On a heading: on the way it went, else back the other way (a heading at an end).
    const int rows = items_->rowCount();
    // The direction comes from comparing rows. With rows H0 A B H1 C, Down from B lands on H1 (row
    // 3), way is +1, and row 4 gives C. Up from A lands on H0 at row 0, nothing lies above, so the
    // reverse search from row 1 returns A again. If no row qualifies, the cursor stays.
    const int way = next.row() < currentIndex().row() ? -1 : 1;
    for (const int step : {way, -way}) {
        for (int row = next.row() + step; row >= 0 && row < rows; row += step) {
            const QModelIndex candidate = items_->index(row, 0);
            if (!candidate.data(headingRole).toBool()) return candidate;
        }
    }
    return currentIndex();
}

// A linear scan that skips headings; it returns -1 when the section has no row.
int ExplorerSidebar::rowOf(ExplorerSection section) const {
    for (int row = 0; row < items_->rowCount(); ++row) {
        const QStandardItem* item = items_->item(row);
        if (!item->data(headingRole).toBool() && item->data(sectionRole).toInt() == static_cast<int>(section)) {
            return row;
        }
    }
    return -1;
}

void ExplorerSidebar::setSection(std::optional<ExplorerSection> section) {
    // currentChanged fires synchronously inside setCurrentIndex, so the flag must be set before
    // the call and cleared after it.
    settingSelection_ = true;
    if (section) {
        const QModelIndex index = items_->index(rowOf(*section), 0);
        selectionModel()->setCurrentIndex(index, QItemSelectionModel::ClearAndSelect);
    } else {
        // Clearing the current index as well as the selection means a later click on that same row
        // still changes the current index and reports the section.
        selectionModel()->clearSelection();
        selectionModel()->setCurrentIndex(QModelIndex(), QItemSelectionModel::Clear);
    }
    settingSelection_ = false;
}

void ExplorerSidebar::setBadge(int count) {
    // Kept both for badge() and on the Cleanup row, whose changed data makes the view repaint it.
    badge_ = count;
    items_->item(rowOf(ExplorerSection::cleanup))->setData(count, badgeRole);
}

}  // namespace korvane
