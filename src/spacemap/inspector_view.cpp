#include "spacemap/inspector_view.h"

#include <QAbstractButton>
#include <QFileInfo>
#include <QFontMetricsF>
#include <QGraphicsDropShadowEffect>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLocale>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QVBoxLayout>

#include "cleanup/byte_format.h"
#include "cleanup/path_display.h"
#include "cleanup/relative_date.h"
#include "explorer/explorer_model.h"
#include "platform/path_parts.h"
#include "spacemap/chart_colors_qt.h"
#include "spacemap/inspector_facts.h"
#include "system/background_qt.h"
#include "ui/byte_text.h"
#include "ui/colors.h"
#include "ui/empty_state.h"
#include "ui/file_commands.h"
#include "ui/file_icon.h"
#include "ui/group_heading.h"
#include "ui/icons.h"
#include "ui/plain_button_text.h"
#include "ui/plain_tool_tip.h"
#include "ui/prominent_button.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"
#include "ui/view_place.h"

namespace korvane {

namespace {

const QString stageSource = QStringLiteral("Space map");

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

// The share of the parent folder: a thin accent bar.
class ShareBar : public QWidget {
public:
    // The bar has a fixed height of 4 and stretches across the panel's width.
    ShareBar(double share, QWidget* parent) : QWidget(parent), share_(share) {
        setFixedHeight(4);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath track;
        track.addRoundedRect(QRectF(rect()), 2, 2);
        painter.fillPath(track, Colors::separator(palette()));
        QPainterPath fill;
        // The share comes from shareOfParent, which caps it at 1, so the fill never passes the
        // track. For example, width 200 and share 0.25 fill 50 points.
        fill.addRoundedRect(QRectF(0, 0, width() * share_, height()), 2, 2);
        painter.fillPath(fill, Colors::of(Tone::accent, palette()));
    }

private:
    double share_;
};

// One of the largest items: its name and size, and under them a bar of its share.
class LargestRow : public QAbstractButton {
public:
    LargestRow(const FolderSize& child, std::int64_t total, QWidget* parent)
        : QAbstractButton(parent),
          child_(child),
          total_(total),
          name_(QString::fromStdString(lastPathComponent(child.url))) {
        // The button text holds the escaped name, while the accessible name and the painting use
        // the name as written.
        setText(plainButtonText(name_));
        setAccessibleName(name_);
        setToolTip(plainToolTip((child.isFolder ? QStringLiteral("Open ") : QStringLiteral("Select ")) + name_));
        setCursor(Qt::PointingHandCursor);
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }

    QSize sizeHint() const override {
        const QFontMetricsF metrics(TypeScale::font(TextStyle::callout));
        // The height is one callout line plus a 3-point gap and the 4-point bar, matching the
        // layout in paintEvent.
        return {200, static_cast<int>(std::ceil(metrics.height() + 3 + 4))};
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont font = TypeScale::font(TextStyle::callout);
        const QFontMetricsF metrics(font);
        painter.setFont(font);
        const QString size = sizeText(child_.bytes);
        const double sizeWidth = metrics.horizontalAdvance(size);
        painter.setPen(Colors::secondaryText(palette()));
        // The size is placed first, at the right edge, so the name gets whatever width is left.
        // The extra point keeps the last glyph from being clipped.
        painter.drawText(QRectF(width() - sizeWidth - 1, 0, sizeWidth + 1, metrics.height()), Qt::AlignRight, size);
        painter.setPen(Colors::primaryText(palette()));
        // The name keeps an 8-point gap from the size and shrinks to zero width, not below, in a
        // narrow panel.
        const double nameWidth = std::max(width() - sizeWidth - 8, 0.0);
        painter.drawText(QRectF(0, 0, nameWidth, metrics.height()), Qt::AlignLeft,
                         metrics.elidedText(name_, Qt::ElideMiddle, nameWidth));
        const QRectF track(0, metrics.height() + 3, width(), 4);
        QPainterPath back;
        back.addRoundedRect(track, 2, 2);
        painter.fillPath(back, Colors::separator(palette()));
        QPainterPath bar;
        bar.addRoundedRect(
            QRectF(track.left(), track.top(), InspectorFacts::largestBarWidth(track.width(), child_.bytes, total_), 4),
            2, 2);
        // The bar is tinted by the item's name and whether it is a folder.
        painter.fillPath(bar, ChartColors::item(lastPathComponent(child_.url), child_.isFolder, 1));
    }

private:
    FolderSize child_;
    std::int64_t total_;
    QString name_;  // as written; text() holds it escaped
};

TextLabel* gridTitle(const QString& title, QWidget* parent) {
    auto* label = new TextLabel(title, TextStyle::callout, Tone::secondary, parent);
    label->setAlignment(Qt::AlignRight | Qt::AlignTop);
    return label;
}

TextLabel* gridValue(const QString& value, QWidget* parent) {
    auto* label = new TextLabel(value, TextStyle::callout, Tone::primary, parent);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setTextInteractionFlags(Qt::TextSelectableByMouse);
    // The policy before the line limit, whose wrap adds height-for-width to it.
    label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    label->setMaxLines(3, Qt::ElideMiddle);
    return label;
}

}  // namespace

// Builds the scroll-area shell once. Each index change reloads the item's figures and rebuilds the
// content. The first rebuild shows the empty state, because no item is set yet.
InspectorView::InspectorView(ExplorerModel& model, QWidget* parent) : QScrollArea(parent), model_(model) {
    setObjectName(QStringLiteral("inspector"));
    setAccessibleName(tr("Inspector"));
    setFrameShape(QFrame::NoFrame);
    setWidgetResizable(true);
    setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    setMinimumWidth(TypeScale::pixels(minimumWidth));
    setMaximumWidth(TypeScale::pixels(maximumWidth));
    setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Expanding);
    connect(&model_, &ExplorerModel::indexChanged, this, [this] {
        load();
        rebuild();
    });
    rebuild();
}

QSize InspectorView::sizeHint() const {
    // The width follows idealWidth on the type scale, and the height is left to the scroll area.
    return {TypeScale::pixels(idealWidth), QScrollArea::sizeHint().height()};
}

std::int64_t InspectorView::shownSize() const {
    // Loaded details take precedence over the index's bytes, so the header, the information grid,
    // the largest-item bars and staging all state the same figure.
    if (details_) return details_->size;
    return item_ ? item_->bytes : 0;
}

void InspectorView::setItem(const std::optional<FolderSize>& item) {
    // Setting an identical item again causes neither a reload nor a rebuild.
    if (item == item_) return;
    // Figures of another item must never stand under this one's name.
    if (!item || !item_ || item->url != item_->url) {
        details_.reset();
        created_.reset();
    }
    // An item with the same url but new bytes keeps its loaded details. load then returns early
    // unless the index generation has also moved on.
    item_ = item;
    load();
    rebuild();
}

void InspectorView::load() {
    const ExplorerModel::Index index = model_.index();
    // The key joins the url and the index generation, for example "/home/a/Music|7". A call with
    // both unchanged starts no task.
    const std::string key = (item_ ? item_->url : std::string()) + "|" + std::to_string(model_.indexGeneration());
    if (key == loadKey_) return;
    loadKey_ = key;
    // The generation is bumped before the early return below, so an answer still in flight for the
    // previous item is dropped even when the figures are only cleared.
    const std::uint64_t generation = ++generation_;
    if (!item_ || !index) {
        details_.reset();
        created_.reset();
        return;
    }
    struct Answer {
        std::optional<ItemDetails> details;
        std::optional<Date> created;
        bool compressing = false;
    };
    const std::string path = item_->url;
    runInBackground(
        this,
        [index, path] {
            Answer answer;
            answer.details = index->details(path);
            const QDateTime born = QFileInfo(QString::fromStdString(path)).birthTime();
            // File systems that do not record a creation time give an invalid birth time, and the
            // creation date then stays empty.
            if (born.isValid()) answer.created = Date::fromUnix(static_cast<double>(born.toSecsSinceEpoch()));
            // The mount table may be long, or slow to read on a busy system.
            answer.compressing = InspectorFacts::compressesAt(path);
            return answer;
        },
        [this, generation](Answer answer) {
            // An answer from any load except the newest is ignored, so a slow reply cannot land on
            // a later item.
            if (generation != generation_) return;
            details_ = answer.details;
            created_ = answer.created;
            compressing_ = answer.compressing;
            rebuild();
            // The signal is emitted after the rebuild, so anyone listening sees the new content
            // already in place.
            emit detailsApplied();
        });
}

void InspectorView::rebuild() {
    // Its controls are made anew outside the shared rebuild: the focus on one of them (a
    // largest item that opened its folder) stays in the inspector.
    ViewPlace place = ViewPlace::keep(this);
    // The content is replaced as a whole each time, and setWidget destroys the previous content
    // widget, together with any pointers into it.
    auto* content = new QWidget;
    content->setObjectName(QStringLiteral("inspectorContent"));
    auto* stack = new QVBoxLayout(content);
    if (!item_) {
        stack->setContentsMargins(0, 60, 0, 0);
        stack->addWidget(new EmptyState(QStringLiteral("square.dashed"), tr("No Selection"),
                                        tr("Click an item to see its details."), nullptr, content));
        stack->addStretch(1);
    } else {
        stack->setContentsMargins(16, 16, 16, 16);
        stack->setSpacing(18);
        stack->addWidget(header(*item_));
        stack->addWidget(information(*item_));
        // The largest-items section needs the index, so it is built only for a folder while an
        // index exists.
        if (item_->isFolder && model_.index()) stack->addWidget(largest(*item_));
        stack->addWidget(actions(*item_));
        stack->addStretch(1);
    }
    content->setAutoFillBackground(false);
    setWidget(content);
    viewport()->setAutoFillBackground(false);
    // The place is restored only after the new content is set, so the scroll position and focus
    // apply to the rebuilt widgets.
    place.restore();
}

QWidget* InspectorView::header(const FolderSize& item) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("header"));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    auto* icon = new FileIcon(text(item.url), 72, box);
    auto* shadow = new QGraphicsDropShadowEffect(icon);
    // 0.15 × 255 gives an alpha of 38.
    shadow->setColor(QColor(0, 0, 0, static_cast<int>(0.15 * 255)));
    shadow->setBlurRadius(8);
    shadow->setOffset(0, 2);
    icon->setGraphicsEffect(shadow);
    lines->addWidget(icon, 0, Qt::AlignHCenter);

    auto* name = new TextLabel(text(lastPathComponent(item.url)), TextStyle::title3, Tone::primary, box);
    name->setObjectName(QStringLiteral("name"));
    name->setTextStyle(TextStyle::title3, QFont::DemiBold);
    name->setAlignment(Qt::AlignHCenter);
    name->setWordWrap(true);
    name->setMaxLines(2);
    lines->addWidget(name);

    auto* kind = new TextLabel((item.isFolder ? QStringLiteral("Folder") : QStringLiteral("File")) +
                                   QStringLiteral(" · ") + sizeText(shownSize()),
                               TextStyle::callout, Tone::secondary, box);
    kind->setObjectName(QStringLiteral("kindLine"));
    kind->setAlignment(Qt::AlignHCenter);
    lines->addWidget(kind);

    if (const ExplorerModel::Index index = model_.index()) {
        // No share row appears for the index's root or for a parent under 1 byte.
        if (const auto share = InspectorFacts::shareOfParent(*index, item.url, shownSize())) {
            auto* shareBox = new QVBoxLayout;
            shareBox->setContentsMargins(0, 2, 0, 0);
            shareBox->setSpacing(4);
            shareBox->addWidget(new ShareBar(*share, box));
            auto* caption = new TextLabel(text(InspectorFacts::shareText(*share, item.url)), TextStyle::caption,
                                          Tone::secondary, box);
            caption->setObjectName(QStringLiteral("share"));
            caption->setAlignment(Qt::AlignHCenter);
            shareBox->addWidget(caption);
            lines->addLayout(shareBox);
        }
    }
    return box;
}

QWidget* InspectorView::information(const FolderSize& item) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("information"));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    lines->addWidget(new GroupHeading(tr("Information"), std::nullopt, box));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(6);
    grid->setColumnStretch(1, 1);
    int row = 0;
    // Each call fills the next grid row: a right-aligned title in column 0 and a value in the
    // stretching column 1. The value's object name is "value:" plus the title.
    auto add = [&](const QString& title, const QString& value) {
        auto* valueLabel = gridValue(value, box);
        valueLabel->setObjectName(QStringLiteral("value:") + title);
        grid->addWidget(gridTitle(title, box), row, 0);
        grid->addWidget(valueLabel, row, 1);
        ++row;
    };
    const QLocale locale;
    // The location is the parent folder, shortened against the home folder.
    add(tr("Where"), text(PathDisplay::tilde(deletingLastPathComponent(item.url), model_.home())));
    add(tr("Size on disk"), sizeText(shownSize()));
    if (details_) {
        // The storage line needs both the details' sizes and compressing_, which arrive in the
        // same background answer.
        if (const auto line = InspectorFacts::storageLine(details_->size, details_->logical, compressing_)) {
            add(QString::fromStdString(line->title), sizeText(line->bytes));
        }
        if (item.isFolder) {
            // Files and folders share one value, on two lines, with the numbers formatted for the
            // locale.
            add(tr("Contents"), locale.toString(details_->files) + tr(" files") + QLatin1Char('\n') +
                                    locale.toString(details_->folders) + tr(" folders"));
        }
        if (details_->newestChange) {
            add(item.isFolder ? tr("Last change") : tr("Modified"),
                text(InspectorFacts::changeText(*details_->newestChange, Date::now())));
        }
    }
    if (created_) {
        const QDateTime when = QDateTime::fromSecsSinceEpoch(static_cast<qint64>(created_->unixSeconds()));
        // Only the day of the creation time is shown, formatted by the locale.
        add(tr("Created"), locale.toString(when.date(), QStringLiteral("d MMM yyyy")));
    }
    lines->addLayout(grid);
    return box;
}

QWidget* InspectorView::largest(const FolderSize& item) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("largest"));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    lines->addWidget(new GroupHeading(tr("Largest Items"), std::nullopt, box));
    const ExplorerModel::Index index = model_.index();
    // Bars are measured against the inspected folder's stated size, not against the sum of the six
    // rows, so together they can fill less than a whole row.
    const std::int64_t total = shownSize();
    // Dereferencing the index here depends on rebuild calling this only when an index exists.
    for (const FolderSize& child : InspectorFacts::largestItems(*index, item.url)) {
        auto* row = new LargestRow(child, total, box);
        // The child is copied into the handler, so the click still names it after the panel
        // rebuilds.
        connect(row, &QAbstractButton::clicked, this, [this, child] { emit openRequested(child); });
        lines->addWidget(row);
    }
    return box;
}

QWidget* InspectorView::actions(const FolderSize& item) {
    auto* box = new QWidget;
    box->setObjectName(QStringLiteral("actions"));
    auto* lines = new QVBoxLayout(box);
    lines->setContentsMargins(0, 0, 0, 0);
    lines->setSpacing(8);
    auto* stage = new ProminentButton(tr("Add to Cleanup List"), box);
    stage->setObjectName(QStringLiteral("stage"));
    stage->setIcon(Icons::icon(QStringLiteral("trash")));
    // canStage both enables the button and chooses its tooltip, so the two always agree.
    const bool stageable = model_.canStage(item.url);
    stage->setEnabled(stageable);
    stage->setToolTip(stageable ? tr("Add to Cleanup List (Ctrl+Backspace)")
                                : tr("Protected: system, cloud-synced, git data or outside your home folder"));
    const std::string url = item.url;
    // shownSize is read at click time, so details that loaded after the build are staged with
    // their size.
    connect(stage, &QPushButton::clicked, this, [this, url] { model_.stage(url, shownSize(), stageSource); });
    lines->addWidget(stage);
    auto* row = new QHBoxLayout;
    row->setSpacing(8);
    auto* reveal = new QPushButton(tr("Show in Files"), box);
    reveal->setObjectName(QStringLiteral("reveal"));
    auto* open = new QPushButton(tr("Open"), box);
    open->setObjectName(QStringLiteral("open"));
    // The handlers capture the url by value and touch nothing in the panel.
    connect(reveal, &QPushButton::clicked, this, [url] { FileCommands::reveal(url); });
    connect(open, &QPushButton::clicked, this, [url] { FileCommands::open(url); });
    row->addWidget(reveal, 1);
    row->addWidget(open, 1);
    lines->addLayout(row);
    return box;
}

}  // namespace korvane
