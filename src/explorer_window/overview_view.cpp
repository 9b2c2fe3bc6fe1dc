/*
 * Builds the scrolling overview page from the explorer model. It holds a storage card for the home
 * volume, three summary cards, the largest folders and biggest files, the recent folder changes
 * and a disk access row. Each listed model signal only schedules a rebuild. The deferred rebuild
 * makes a whole new content widget, swaps it in for the old one and puts the scroll bar back where
 * the reader left it. Kind totals are requested separately, only while the page is visible and
 * once per index generation per showing. Their arrival reaches the page again through
 * kindTotalsChanged, which schedules the next rebuild.
 */
#include "explorer_window/overview_view.h"

#include <QAbstractButton>
#include <QApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>
#include <set>

#include "app/app_model.h"
#include "cleanup/path_display.h"
#include "cleanup/relative_date.h"
#include "explorer/explorer_model.h"
#include "explorer_window/file_kind_color.h"
#include "explorer_window/file_row_delegate.h"
#include "explorer_window/link_button.h"
#include "explorer_window/scope_capacity.h"
#include "explorer_window/storage_bar.h"
#include "platform/path_parts.h"
#include "ui/byte_text.h"
#include "ui/card.h"
#include "ui/colors.h"
#include "ui/divider.h"
#include "ui/file_actions.h"
#include "ui/file_commands.h"
#include "ui/icons.h"
#include "ui/plain_button_text.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"
#include "ui/wrapping_grid.h"

namespace korvane {

namespace {

QString leafName(const std::string& path) {
    return QString::fromStdString(lastPathComponent(path));
}

// The containing folder, with the home prefix shortened by PathDisplay, used as the caption under
// a changed folder's name.
QString parentTilde(const std::string& path, const std::string& home) {
    return QString::fromStdString(PathDisplay::tilde(deletingLastPathComponent(path), home));
}

// The title row's badge: the symbol in the readable colour of the tint, on a 24-point
// rounded square of the tint.
class Badge : public QWidget {
public:
    // Both sides follow the text scale but never drop below 24 points.
    Badge(const QString& symbol, const QColor& tint, QWidget* parent) : QWidget(parent), symbol_(symbol), tint_(tint) {
        setFixedSize(TypeScale::atLeastPixels(24), TypeScale::atLeastPixels(24));
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 6, 6);
        painter.fillPath(shape, tint_);
        // The symbol is 14 points, centred, and drawn in a colour chosen to read on the tint. With
        // a 24 pixel square and a 14 pixel symbol it sits 5 pixels in from the top and left.
        const int side = TypeScale::atLeastPixels(14);
        painter.drawPixmap((width() - side) / 2, (height() - side) / 2,
                           Icons::pixmap(symbol_, side, Colors::readableText(tint_), devicePixelRatioF()));
    }

private:
    QString symbol_;
    QColor tint_;
};

// One clickable line of a card list: an icon (a file's, or a tinted symbol), a title with
// an optional caption under it, and a trailing size; the whole line is the button. The
// icon (22 points) and the symbol (16 points) grow with the text beside them, never below
// their points, 8 points before the title.
class ItemButton : public QAbstractButton {
public:
    static int iconSide() { return TypeScale::atLeastPixels(22); }
    static int symbolSide() { return TypeScale::atLeastPixels(16); }
    // Where a file's title starts: where the dividers between the rows start too.
    static int titleInset() { return iconSide() + TypeScale::pixels(8); }

    // The accessible name keeps the title as given. The button's own text gets plainButtonText's
    // form of it, while painting draws title_ directly.
    ItemButton(const QString& path, bool isFolder, const QString& title, const QString& caption,
               const QString& trailing, QWidget* parent)
        : QAbstractButton(parent),
          path_(path),
          isFolder_(isFolder),
          title_(title),
          caption_(caption),
          trailing_(trailing) {
        setCursor(Qt::PointingHandCursor);
        setAccessibleName(title);
        setText(plainButtonText(title));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void setSymbol(const QString& symbol, const QColor& tint) {
        symbol_ = symbol;
        tint_ = tint;
    }
    // Without a caption the height is the taller of the icon and one body line. With a caption it
    // is a body line, 1 pixel and a caption line, whatever the icon's size. 2 pixels are added to
    // either. For a body line of 17, a caption line of 14 and an icon of 22, that gives 24 without
    // a caption and 34 with one. The width of 200 is only a starting point, since the policy lets
    // the line expand.
    QSize sizeHint() const override {
        const QFontMetrics body(TypeScale::font(TextStyle::body));
        int height = std::max(iconSide(), body.height());
        if (!caption_.isEmpty())
            height = body.height() + 1 + QFontMetrics(TypeScale::font(TextStyle::caption)).height();
        return {200, height + 2};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QPalette& palette = this->palette();
        // While pressed, the whole line is shaded with the text colour at 8 percent opacity.
        if (isDown()) {
            QColor pressed = palette.color(QPalette::Text);
            pressed.setAlphaF(0.08);
            painter.fillRect(rect(), pressed);
        }
        int x = 0;
        const int middle = height() / 2;
        // With no symbol set, the file's own icon is drawn and the title starts at titleInset, in
        // line with the dividers. With a symbol, the title starts right after the smaller symbol
        // plus the 8 point gap.
        if (symbol_.isEmpty()) {
            const int side = iconSide();
            FileRowDelegate::paintIcon(&painter, QRect(0, middle - side / 2, side, side), path_, isFolder_);
            x = titleInset();
        } else {
            const int side = symbolSide();
            painter.drawPixmap(0, middle - side / 2, Icons::pixmap(symbol_, side, tint_, devicePixelRatioF()));
            x = side + TypeScale::pixels(8);
        }
        const QFont body = TypeScale::font(TextStyle::body);
        const QFontMetrics bodyMetrics(body);
        int right = width();
        // The trailing size is measured and drawn flush right first, and the title's area then
        // ends 8 pixels before it, so the size is never elided.
        if (!trailing_.isEmpty()) {
            const int w = bodyMetrics.horizontalAdvance(trailing_);
            painter.setFont(body);
            painter.setPen(Colors::secondaryText(palette));
            painter.drawText(QRect(right - w, 0, w, height()), Qt::AlignRight | Qt::AlignVCenter, trailing_);
            right -= w + 8;
        }
        // Clamped at zero: a line narrower than its icon and size gets an empty title, not a
        // negative width.
        const int w = std::max(0, right - x);
        painter.setFont(body);
        painter.setPen(palette.color(QPalette::Text));
        if (caption_.isEmpty()) {
            // Eliding in the middle keeps both the start of the name and its extension visible.
            painter.drawText(QRect(x, 0, w, height()), Qt::AlignLeft | Qt::AlignVCenter,
                             bodyMetrics.elidedText(title_, Qt::ElideMiddle, w));
            return;
        }
        const QFont caption = TypeScale::font(TextStyle::caption);
        const QFontMetrics captionMetrics(caption);
        // Title and caption are centred as one block, 1 pixel apart, the same gap sizeHint counts.
        const int top = (height() - bodyMetrics.height() - 1 - captionMetrics.height()) / 2;
        painter.drawText(QRect(x, top, w, bodyMetrics.height()), Qt::AlignLeft | Qt::AlignVCenter,
                         bodyMetrics.elidedText(title_, Qt::ElideMiddle, w));
        painter.setFont(caption);
        painter.setPen(Colors::secondaryText(palette));
        painter.drawText(QRect(x, top + bodyMetrics.height() + 1, w, captionMetrics.height()),
                         Qt::AlignLeft | Qt::AlignVCenter, captionMetrics.elidedText(caption_, Qt::ElideMiddle, w));
    }

private:
    QString path_;
    bool isFolder_;
    QString title_;
    QString caption_;
    QString trailing_;
    QString symbol_;
    QColor tint_;
};

// One legend entry: a 9-point dot, the label and the size.
QWidget* legendEntry(const QColor& colour, double opacity, const QString& label, std::int64_t bytes,
                     const QString& tooltip, QWidget* parent) {
    class Dot : public QWidget {
    public:
        Dot(const QColor& colour, double opacity, QWidget* parent)
            : QWidget(parent), colour_(colour), opacity_(opacity) {
            setFixedSize(9, 9);
        }

    protected:
        void paintEvent(QPaintEvent*) override {
            QPainter painter(this);
            painter.setRenderHint(QPainter::Antialiasing);
            // An invalid colour, as the system and unscanned entry passes, falls back to the
            // secondary text colour. The opacity applies in either case.
            QColor colour = colour_.isValid() ? colour_ : Colors::secondaryText(palette());
            colour.setAlphaF(opacity_);
            painter.setPen(Qt::NoPen);
            painter.setBrush(colour);
            painter.drawEllipse(rect());
        }

    private:
        QColor colour_;
        double opacity_;
    };
    auto* entry = new QWidget(parent);
    entry->setObjectName(QStringLiteral("legendEntry"));
    auto* row = new QHBoxLayout(entry);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    row->addWidget(new Dot(colour, opacity, entry), 0, Qt::AlignVCenter);
    auto* name = new TextLabel(label, TextStyle::callout, Tone::primary, entry);
    name->setObjectName(QStringLiteral("legendLabel"));
    row->addWidget(name);
    auto* size = new TextLabel(sizeText(bytes), TextStyle::callout, Tone::secondary, entry);
    size->setObjectName(QStringLiteral("legendSize"));
    row->addWidget(size);
    row->addStretch(1);
    if (!tooltip.isEmpty()) entry->setToolTip(tooltip);
    // The accessible name joins label and size, so a screen reader hears both as one entry.
    entry->setAccessibleName(label + QStringLiteral(": ") + sizeText(bytes));
    return entry;
}

}  // namespace

OverviewView::OverviewView(ExplorerModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("overviewPage"));
    auto* scroll = new QScrollArea(this);
    scroll_ = scroll;
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    auto* inner = new QWidget(scroll);
    inner->setObjectName(QStringLiteral("overviewContent"));
    // column_ holds exactly one content widget at a time, which rebuild replaces.
    column_ = new QVBoxLayout(inner);
    column_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(inner);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll);

    // Each of these signals only schedules a rebuild, so several fired in one pass of the event
    // loop lead to a single rebuild.
    for (auto signal :
         {&ExplorerModel::indexChanged, &ExplorerModel::kindTotalsChanged, &ExplorerModel::safeToClearChanged,
          &ExplorerModel::oldFilesChanged, &ExplorerModel::oldDownloadsChanged, &ExplorerModel::duplicatesChanged,
          &ExplorerModel::untouchedChanged, &ExplorerModel::biggestFilesChanged, &ExplorerModel::recentChangesChanged,
          &ExplorerModel::changesSinceChanged, &ExplorerModel::weekInsightsChanged, &ExplorerModel::scopeChanged}) {
        connect(&model_, signal, this, &OverviewView::scheduleRebuild);
    }
    // A new index also asks for fresh kind totals. refreshKindTotals itself skips the request
    // while the page is hidden or already asked for this generation.
    connect(&model_, &ExplorerModel::indexChanged, this, &OverviewView::refreshKindTotals);
    QScrollBar* bar = scroll->verticalScrollBar();
    // A new content widget may not be laid out when rebuild applies the saved place, so the place
    // is applied again when the scroll range changes.
    connect(bar, &QScrollBar::rangeChanged, this, [this] { keepPlace(); });
    // The reader moved: from now on their new place counts.
    connect(bar, &QScrollBar::valueChanged, this, [this] {
        // keeping_ is set only inside keepPlace, so the page's own restoring move does not discard
        // the saved place.
        if (!keeping_) keepAt_.reset();
    });
    // The first build runs at once rather than through the timer, so the page has content from the
    // start.
    rebuild();
}

// Walks FileKind::allCases in order and drops kinds that are missing or have no bytes, so the
// bar's segments keep one fixed order.
std::vector<OverviewView::KindBytes> OverviewView::segments(const std::unordered_map<FileKind, std::int64_t>& totals) {
    std::vector<KindBytes> result;
    for (FileKind kind : FileKind::allCases()) {
        const auto found = totals.find(kind);
        const std::int64_t bytes = found == totals.end() ? 0 : found->second;
        if (bytes > 0) result.emplace_back(kind, bytes);
    }
    return result;
}

// Largest first, with other always last. The sort is stable, so equal sizes keep allCases order.
// Images at 5 GB, other at 9 GB and video at 7 GB come out as video, images, other.
std::vector<OverviewView::KindBytes> OverviewView::legendOrder(std::vector<KindBytes> segments) {
    std::stable_sort(segments.begin(), segments.end(), [](const KindBytes& a, const KindBytes& b) {
        const bool aOther = a.first == FileKind::other;
        const bool bOther = b.first == FileKind::other;
        if (aOther != bOther) return bOther;
        return a.second > b.second;
    });
    return segments;
}

// Orders by the size of the change, growth or shrinkage alike, and keeps the first six. A folder
// that shrank by 300 MB ranks above one that grew by 200 MB, and ties keep the model's order.
std::vector<FolderChange> OverviewView::shownChanges(std::vector<FolderChange> changes) {
    std::stable_sort(changes.begin(), changes.end(), [](const FolderChange& a, const FolderChange& b) {
        return std::llabs(a.delta()) > std::llabs(b.delta());
    });
    if (changes.size() > 6) changes.resize(6);
    return changes;
}

// The total the Worth a look card shows: every old file, every old download and the wasted bytes
// of each duplicate group.
std::int64_t OverviewView::worthALook(const ExplorerModel& model) {
    std::int64_t bytes = 0;
    for (const PickRow& row : model.oldFiles()) bytes += row.bytes;
    for (const PickRow& row : model.extraOldDownloads()) bytes += row.bytes;
    for (const DuplicateGroup& group : model.duplicates()) bytes += group.wasted();
    return bytes;
}

void OverviewView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Clearing the flag makes each showing ask once more, even for a generation already asked for.
    // The model's refreshKindTotalsIfStale decides whether anything needs doing.
    refreshedOnce_ = false;
    refreshKindTotals();
}

void OverviewView::refreshKindTotals() {
    if (!isVisible()) return;
    const std::uint64_t generation = model_.indexGeneration();
    // Skips only if a request was already made for this generation since the page was last shown.
    if (refreshedOnce_ && generation == refreshedFor_) return;
    refreshedOnce_ = true;
    refreshedFor_ = generation;
    model_.refreshKindTotalsIfStale();
}

void OverviewView::scheduleRebuild() {
    // The flag stays set until the zero-delay timer fires, so any number of signals before then
    // collapse into one rebuild.
    if (rebuildPending_) return;
    rebuildPending_ = true;
    QTimer::singleShot(0, this, [this] {
        rebuildPending_ = false;
        rebuild();
    });
}

void OverviewView::rebuild() {
    // Every section is built anew from the model's current values, so nothing is carried over from
    // the old content.
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(20, 20, 20, 20);
    column->setSpacing(16);
    column->addWidget(storageCard());
    column->addWidget(summaryCards());
    column->addWidget(lists());
    column->addWidget(whatChanged());
    column->addWidget(accessRow());
    column->addStretch(1);
    QScrollBar* bar = scroll_->verticalScrollBar();
    if (content_) {
        // A place saved by an earlier rebuild and not moved since is kept, not replaced by the
        // current value. If the shorter content of an earlier rebuild clamped the bar, the
        // reader's original place still wins.
        if (!keepAt_) keepAt_ = bar->value();
        // The focus leaves the old content first: handed on inside it, it would scroll the
        // page to whatever takes it.
        if (content_->isAncestorOf(QApplication::focusWidget())) setFocus(Qt::OtherFocusReason);
        // replaceWidget hands back the layout item that held the old content, and only that item
        // is deleted here. The old widget is hidden and then deleted later, so nothing still under
        // way on it finds it destroyed.
        delete column_->replaceWidget(content_, content);
        content->show();
        content_->hide();
        content_->deleteLater();
    } else {
        column_->addWidget(content);
    }
    content_ = content;
    // Applied at once, and again from rangeChanged once the new content's height is known.
    keepPlace();
}

void OverviewView::keepPlace() {
    if (!keepAt_) return;
    QScrollBar* bar = scroll_->verticalScrollBar();
    keeping_ = true;
    // Clamped to the current maximum while keepAt_ keeps the full value. A saved 900 with a
    // maximum of 600 shows 600 now and returns to 900 if the range later grows.
    bar->setValue(std::min(*keepAt_, bar->maximum()));
    keeping_ = false;
}

QWidget* OverviewView::storageCard() {
    // The home folder's volume, whatever the scope: the space the user's own files take.
    const ScopeCapacity capacity = ScopeCapacity::read(ScanScope::home(), model_.home());
    // Without a volume status, used and free are zero and total is 1, so the bar always gets a
    // positive whole.
    const std::int64_t used = capacity.status ? capacity.status->used() : 0;
    const std::int64_t total = std::max<std::int64_t>(capacity.status ? capacity.status->total : 0, 1);
    const std::int64_t free = capacity.status ? capacity.status->free : 0;
    const std::vector<KindBytes> parts = segments(model_.kindTotals());
    std::int64_t known = 0;
    for (const KindBytes& part : parts) known += part.second;
    // Used space not accounted for by any scanned kind, never below zero. With 400 GB used and 250
    // GB of kinds, the grey rest is 150 GB.
    const std::int64_t rest = std::max<std::int64_t>(used - known, 0);

    auto* card = new Card(16);
    card->setObjectName(QStringLiteral("storageCard"));
    card->body()->setSpacing(8);
    // Its legend wraps onto more rows as the card narrows: the card's rows take the height
    // its width gives, not the least height a top alignment would hold them to.
    card->body()->setAlignment(Qt::Alignment());

    auto* header = new QHBoxLayout;
    auto* left = new QVBoxLayout;
    left->setSpacing(2);
    auto* name = new TextLabel(QString::fromStdString(capacity.name), TextStyle::headline, Tone::primary, card);
    name->setObjectName(QStringLiteral("volumeName"));
    left->addWidget(name);
    auto* usedLine =
        new TextLabel(sizeText(used) + tr(" used of ") + sizeText(total), TextStyle::callout, Tone::secondary, card);
    usedLine->setObjectName(QStringLiteral("usedLine"));
    left->addWidget(usedLine);
    header->addLayout(left);
    header->addStretch(1);
    auto* right = new QVBoxLayout;
    right->setSpacing(0);
    auto* freeText = new TextLabel(sizeText(free), TextStyle::title2, Tone::primary, card);
    freeText->setTextStyle(TextStyle::title2, QFont::DemiBold);
    freeText->setObjectName(QStringLiteral("freeSize"));
    freeText->setAlignment(Qt::AlignRight);
    right->addWidget(freeText, 0, Qt::AlignRight);
    auto* available = new TextLabel(tr("available"), TextStyle::callout, Tone::secondary, card);
    right->addWidget(available, 0, Qt::AlignRight);
    header->addLayout(right);
    card->body()->addLayout(header);

    std::vector<StorageBar::Segment> barParts;
    for (const KindBytes& part : parts) {
        barParts.push_back(
            {fileKindColor(part.first), 1, part.second,
             QString::fromUtf8(part.first.rawValue().data(), static_cast<int>(part.first.rawValue().size())) +
                 QStringLiteral(": ") + sizeText(part.second),
             true});
    }
    barParts.push_back(
        {QColor(), 0.45, rest, tr("The system, other users and unscanned folders: ") + sizeText(rest), false});
    auto* bar = new StorageBar(card);
    bar->setSegments(std::move(barParts), total);
    card->body()->addWidget(bar);

    // Four to a row, fewer where the card is narrow.
    auto* legend = new WrappingGrid(4, 12, 6, true);
    for (const KindBytes& part : legendOrder(parts)) {
        // The other kind gets a friendlier label and a tooltip, while every other kind shows its
        // raw name.
        const bool other = part.first == FileKind::other;
        const QString label =
            other ? tr("Other files")
                  : QString::fromUtf8(part.first.rawValue().data(), static_cast<int>(part.first.rawValue().size()));
        legend->addWidget(
            legendEntry(fileKindColor(part.first), 1, label, part.second,
                        other ? tr("App data, databases and files of no particular type") : QString(), card));
    }
    legend->addWidget(legendEntry(QColor(), 0.45, tr("System & unscanned"), rest, QString(), card));
    card->body()->addSpacing(0);
    card->body()->addLayout(legend);
    return card;
}

QWidget* OverviewView::summaryCards() {
    // Side by side, fewer to a row where the page is narrow.
    auto* grid = new QWidget;
    auto* layout = new WrappingGrid(3, 14, 14, true, grid);
    struct Summary {
        QString title;
        QString value;
        QString note;
        QString icon;
        QColor tint;
        bool review;
        QString name;
    };
    const std::int64_t untouched = model_.untouched().count;
    // The count is formatted in the user's locale, with its digit grouping.
    const QString untouchedNote = QLocale().toString(static_cast<qlonglong>(untouched)) +
                                  tr(" files not changed in 12 months. Old Files lists the big ones.");
    const std::vector<Summary> cards = {
        {tr("Safe to clear"), sizeText(model_.safeToClear()),
         tr("Caches and build output that rebuild themselves. Clean them from the tray."), QStringLiteral("sparkles"),
         Colors::hue(7), false, QStringLiteral("safeToClear")},
        {tr("Worth a look"), sizeText(worthALook(model_)),
         tr("Old downloads, files you haven't used in a year") +
             (model_.duplicates().empty() ? QString() : tr(" and extra duplicate copies")) + QStringLiteral("."),
         QStringLiteral("eye"), Colors::hue(5), true, QStringLiteral("worthALook")},
        {tr("Untouched for a year"), sizeText(model_.untouched().bytes), untouchedNote, QStringLiteral("clock"),
         Colors::file(), true, QStringLiteral("untouched")},
    };
    for (const Summary& summary : cards) {
        auto* card = new Card(14, grid);
        card->setObjectName(summary.name);
        card->setMinimumHeight(TypeScale::pixels(150));
        card->body()->setSpacing(6);
        auto* titleRow = new QHBoxLayout;
        titleRow->setSpacing(8);
        titleRow->addWidget(new Badge(summary.icon, summary.tint, card));
        auto* title = new TextLabel(summary.title, TextStyle::subheadline, Tone::secondary, card);
        title->setTextStyle(TextStyle::subheadline, QFont::DemiBold);
        titleRow->addWidget(title);
        titleRow->addStretch(1);
        card->body()->addLayout(titleRow);
        card->body()->addSpacing(2);
        auto* value = new TextLabel(summary.value, TextStyle::title, Tone::primary, card);
        value->setTextStyle(TextStyle::title, QFont::DemiBold);
        value->setObjectName(QStringLiteral("value"));
        card->body()->addWidget(value);
        auto* note = new TextLabel(summary.note, TextStyle::callout, Tone::secondary, card);
        note->setObjectName(QStringLiteral("note"));
        note->setMaxLines(3);
        card->body()->addWidget(note);
        card->body()->addStretch(1);
        // The Review links on Worth a look and on Untouched for a year both switch the model to
        // the Old Files section.
        if (summary.review) {
            auto* review = new LinkButton(tr("Review"), card);
            review->setObjectName(QStringLiteral("review"));
            connect(review, &QPushButton::clicked, this, [this] { model_.setSection(ExplorerSection::oldFiles); });
            card->body()->addWidget(review, 0, Qt::AlignLeft);
        }
        layout->addWidget(card);
    }
    return grid;
}

QWidget* OverviewView::lists() {
    // Side by side, one above the other where the page is narrow.
    auto* row = new QWidget;
    auto* layout = new WrappingGrid(2, 14, 14, false, row);
    // Dividers go only between rows, indented by titleInset so they start where the titles do.
    // Clicking a folder's row shows it in the Space Map, and clicking a file's row reveals it.
    auto list = [this, row](const QString& title, const QString& name, const std::vector<FolderSize>& items,
                            bool showInMap) {
        auto* card = new Card(14, row);
        card->setObjectName(name);
        card->body()->setSpacing(8);
        card->body()->addWidget(new TextLabel(title, TextStyle::headline, Tone::primary, card));
        bool first = true;
        for (const FolderSize& item : items) {
            if (!first) {
                auto* divider = new QHBoxLayout;
                divider->setContentsMargins(ItemButton::titleInset(), 0, 0, 0);
                divider->addWidget(new Divider(Qt::Horizontal, card));
                card->body()->addLayout(divider);
            }
            first = false;
            const QString path = QString::fromStdString(item.url);
            auto* button =
                new ItemButton(path, item.isFolder, leafName(item.url), QString(), sizeText(item.bytes), card);
            button->setObjectName(QStringLiteral("itemRow"));
            FileActions::attach(button, item.url);
            const std::string url = item.url;
            connect(button, &QAbstractButton::clicked, this, [this, url, showInMap] {
                if (showInMap) {
                    model_.showInMap(url);
                } else {
                    FileCommands::reveal(url);
                }
            });
            card->body()->addWidget(button);
        }
        card->body()->addStretch(1);
        return card;
    };
    std::vector<FolderSize> folders;
    // Keeps the first six folders in the order children returns them and skips files. Without an
    // index the card shows only its title.
    if (const auto index = model_.index()) {
        for (const FolderSize& item : index->children(index->rootPath)) {
            if (!item.isFolder) continue;
            folders.push_back(item);
            if (folders.size() == 6) break;
        }
    }
    layout->addWidget(list(tr("Largest folders"), QStringLiteral("largestFolders"), folders, true));
    layout->addWidget(list(tr("Biggest files"), QStringLiteral("biggestFiles"), model_.biggestFiles(), false));
    return row;
}

QWidget* OverviewView::whatChanged() {
    auto* card = new Card(14);
    card->setObjectName(QStringLiteral("whatChanged"));
    card->body()->setSpacing(8);
    auto* header = new QHBoxLayout;
    header->addWidget(new TextLabel(tr("What Changed"), TextStyle::headline, Tone::primary, card));
    header->addStretch(1);
    // The since label appears only when the model has a date to compare against.
    if (model_.changesSince()) {
        auto* since = new TextLabel(tr("since ") + QString::fromStdString(RelativeDate::string(*model_.changesSince())),
                                    TextStyle::callout, Tone::secondary, card);
        since->setObjectName(QStringLiteral("since"));
        header->addWidget(since);
    }
    card->body()->addLayout(header);
    for (const Insight& insight : model_.weekInsights()) {
        // Shows at most one insight line: the first without a path. Insights with a path are
        // skipped.
        if (insight.path) continue;
        auto* line = new QHBoxLayout;
        line->setSpacing(6);
        line->addWidget(new SymbolIcon(QStringLiteral("internaldrive"), 12, Tone::secondary, card));
        auto* text = new TextLabel(QString::fromStdString(insight.text), TextStyle::callout, Tone::secondary, card);
        text->setObjectName(QStringLiteral("freeSpaceInsight"));
        line->addWidget(text, 1);
        card->body()->addLayout(line);
        break;
    }
    const std::vector<FolderChange> changes = shownChanges(model_.recentChanges());
    // The empty message depends on whether a comparison date exists. With one, no change made the
    // cut, and without one, there is nothing yet to compare.
    if (changes.empty()) {
        auto* empty =
            new TextLabel(model_.changesSince() ? tr("No folder changed by more than 50 MB.")
                                                : tr("Shown after Korvane has scanned on two different days."),
                          TextStyle::callout, Tone::secondary, card);
        empty->setObjectName(QStringLiteral("noChanges"));
        card->body()->addWidget(empty);
        return card;
    }
    // Two to a row, one where the card is narrow.
    auto* grid = new WrappingGrid(2, 20, 8, true);
    for (const FolderChange& change : changes) {
        const std::int64_t delta = change.delta();
        const bool grew = delta > 0;
        // A true minus sign and the size without sign. A folder that lost 80 MB shows −80 MB in
        // the success colour, and one that grew shows + in the warning colour.
        const QString trailing = (grew ? QStringLiteral("+") : QStringLiteral("\u2212")) + sizeText(std::llabs(delta));
        auto* button = new ItemButton(QString::fromStdString(change.path), true, leafName(change.path),
                                      parentTilde(change.path, model_.home()), trailing, card);
        button->setObjectName(QStringLiteral("changeRow"));
        button->setSymbol(
            grew ? QStringLiteral("arrow.up.right.circle.fill") : QStringLiteral("arrow.down.right.circle.fill"),
            grew ? Colors::warning(palette()) : Colors::success(palette()));
        button->setToolTip(tr("Show in the Space Map"));
        const std::string path = change.path;
        connect(button, &QAbstractButton::clicked, this, [this, path] { model_.showInMap(path); });
        grid->addWidget(button);
    }
    card->body()->addLayout(grid);
    return card;
}

QWidget* OverviewView::accessRow() {
    // The icon, texts and tone all follow hasFullDiskAccess, and the settings button appears only
    // when access is missing.
    const bool access = model_.hasFullDiskAccess();
    auto* card = new Card(12);
    card->setObjectName(QStringLiteral("accessRow"));
    auto* row = new QHBoxLayout;
    row->setSpacing(10);
    auto* icon =
        new SymbolIcon(access ? QStringLiteral("checkmark.shield.fill") : QStringLiteral("exclamationmark.shield.fill"),
                       17, access ? Tone::success : Tone::warning, card);
    row->addWidget(icon);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(1);
    auto* title = new TextLabel(
        access ? tr("Korvane can read your whole home folder") : tr("Some folders are hidden from the scan"),
        TextStyle::body, Tone::primary, card);
    title->setTextStyle(TextStyle::body, QFont::Medium);
    title->setObjectName(QStringLiteral("accessTitle"));
    texts->addWidget(title);
    auto* text = new TextLabel(access ? tr("Everything in your home folder is visible.")
                                      : tr("Korvane can't read your Trash or settings folders (a sandbox may hide "
                                           "them), so some app data can't be measured."),
                               TextStyle::callout, Tone::secondary, card);
    text->setWordWrap(true);
    texts->addWidget(text);
    row->addLayout(texts, 1);
    if (!access) {
        auto* open = new QPushButton(tr("Open Privacy Settings…"), card);
        open->setObjectName(QStringLiteral("openPrivacySettings"));
        // The desktop's settings of what apps may read; nothing opens where none is known.
        connect(open, &QPushButton::clicked, this, [] { AppModel::openAccessSettings(); });
        row->addWidget(open, 0, Qt::AlignVCenter);
    }
    card->body()->addLayout(row);
    return card;
}

}  // namespace korvane
