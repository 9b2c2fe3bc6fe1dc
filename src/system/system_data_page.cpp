/*
 * Builds the System Data page on a SystemStorageModel and keeps it in step with the model's
 * signals. The constructor lays out a Refresh row, a message row, the breakdown card with its
 * strip and part rows, an Other Places card for snapshots and the Docker image, and a Scanning
 * card with the containers switch. It then connects each model signal to its update method and
 * calls every update once, so the page starts filled. The update methods rebuild their rows
 * through refillLayout. Showing the page asks the model to measure again, and each button hands
 * its action to the model.
 */
#include "system/system_data_page.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPainter>
#include <QPushButton>
#include <QShowEvent>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "cleanup/byte_format.h"
#include "cleanup/relative_date.h"
#include "system/fixed_picture_view.h"
#include "system/page_column_view.h"
#include "system/proportion_bar_view.h"
#include "system/system_storage_model.h"
#include "ui/card.h"
#include "ui/divider.h"
#include "ui/group_heading.h"
#include "ui/icons.h"
#include "ui/layout_clear.h"
#include "ui/loading_line.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/toggle_switch.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

constexpr int subRowIndent = 32;  // lines sub-rows up with their place's title
QString emDash() {
    return QStringLiteral("—");
}

QString longText(std::int64_t bytes) {
    return QString::fromStdString(ByteFormat::longText(bytes));
}

// Only labels given a name get an object name; the others keep Qt's empty one.
TextLabel* label(const QString& text, TextStyle style, Tone tone, const QString& name = QString()) {
    auto* made = new TextLabel(text, style, tone);
    if (!name.isEmpty()) made->setObjectName(name);
    return made;
}

// A heading set in 4 points from the cards' edges.
QWidget* insetHeading(const QString& title, const QString& name) {
    auto* holder = new QWidget;
    auto* line = new QHBoxLayout(holder);
    line->setContentsMargins(4, 0, 4, 0);
    auto* heading = new GroupHeading(title);
    heading->setObjectName(name);
    line->addWidget(heading);
    return holder;
}

// The part's dot: the hue of its strip segment.
QLabel* dot(const QColor& colour) {
    constexpr int side = 9;
    auto* made = new FixedPictureView(QSize(side, side), [&](QPainter& painter) {
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        // The circle fills the whole 9 by 9 picture, so the dot is exactly side points across.
        painter.drawEllipse(QRectF(0, 0, side, side));
    });
    made->setObjectName(QStringLiteral("dot"));
    return made;
}

QHBoxLayout* indented(QWidget* holder) {
    auto* line = new QHBoxLayout(holder);
    // Only the left margin is set, to subRowIndent, so every indented row starts 32 points in.
    line->setContentsMargins(subRowIndent, 0, 0, 0);
    line->setSpacing(8);
    return line;
}

}  // namespace

// Every member widget is made here, with no parent. Each one gets its parent when the layouts
// below take it in.
SystemDataPage::SystemDataPage(SystemStorageModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      loading_(new LoadingLine(QStringLiteral("Measuring System Data and snapshots…"))),
      refresh_(new QToolButton),
      messageRow_(new QWidget),
      message_(label(QString(), TextStyle::callout, Tone::primary, QStringLiteral("message"))),
      total_(label(QString(), TextStyle::headline, Tone::secondary, QStringLiteral("total"))),
      bar_(new ProportionBarView),
      parts_(new QVBoxLayout),
      snapshotRows_(new QVBoxLayout),
      thin_(new QPushButton(QStringLiteral("Thin Snapper Snapshots"))),
      look_(new QPushButton(QStringLiteral("Look for Snapshots…"))),
      containers_(new ToggleSwitch) {
    setObjectName(QStringLiteral("systemDataPage"));
    PageColumnView* scroll = PageColumnView::fill(this, 16);

    // The window has no toolbar of the page's own: Refresh sits at the top right.
    auto* top = new QHBoxLayout;
    loading_->setObjectName(QStringLiteral("loading"));
    top->addWidget(loading_);
    top->addStretch(1);
    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setText(QStringLiteral("Refresh"));
    refresh_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    refresh_->setAutoRaise(true);
    refresh_->setToolTip(QStringLiteral("Measure again"));
    refresh_->setAccessibleName(QStringLiteral("Refresh"));
    top->addWidget(refresh_);
    scroll->add(top);
    // Refresh asks the model to measure again. While loading, updateLoading disables the button,
    // so a second load cannot start from here.
    connect(refresh_, &QToolButton::clicked, this, [this] { model_.load(); });

    messageRow_->setObjectName(QStringLiteral("messageRow"));
    auto* messageLine = new QHBoxLayout(messageRow_);
    messageLine->setContentsMargins(0, 0, 0, 0);
    messageLine->setSpacing(6);
    // The icon is aligned to the top so it stays beside the message's first line when the message
    // wraps.
    messageLine->addWidget(new SymbolIcon(QStringLiteral("info.circle"), 12, Tone::secondary), 0, Qt::AlignTop);
    message_->setWordWrap(true);
    // The thinning failure carries a command to copy.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    messageLine->addWidget(message_, 1);
    scroll->add(messageRow_);

    // What's in System Data.
    auto* breakdown = new Card;
    breakdown->setObjectName(QStringLiteral("systemData"));
    breakdown->body()->setSpacing(6);
    auto* header = new QHBoxLayout;
    header->addWidget(
        label(QStringLiteral("What's in “System Data”"), TextStyle::headline, Tone::primary, QStringLiteral("header")));
    header->addStretch(1);
    header->addWidget(total_);
    breakdown->body()->addLayout(header);
    auto* caption = label(QStringLiteral("No file manager shows one System Data number on Linux. These are the parts "
                                         "Korvane can measure."),
                          TextStyle::caption, Tone::secondary, QStringLiteral("caption"));
    caption->setWordWrap(true);
    breakdown->body()->addWidget(caption);
    breakdown->body()->addWidget(bar_);
    parts_->setSpacing(6);
    breakdown->body()->addLayout(parts_);
    scroll->add(breakdown);

    // Other places.
    scroll->add(insetHeading(QStringLiteral("Other Places"), QStringLiteral("otherPlacesHeading")));
    auto* places = new Card;
    places->setObjectName(QStringLiteral("otherPlaces"));
    places->body()->setSpacing(10);
    // snapshots_ keeps the row's value and detail labels. updateFacts fills the value, and the
    // detail is fixed here.
    snapshots_ = addPlace(places->body(), QStringLiteral("clock.arrow.circlepath"), QStringLiteral("Local snapshots"),
                          QStringLiteral("snapshots"));
    snapshots_.detail->setFullText(
        QStringLiteral("Snapper and Timeshift keep these by their own rules; only snapper's numbered ones can be "
                       "thinned here."));
    snapshotRows_->setSpacing(10);
    places->body()->addLayout(snapshotRows_);
    // The button sits in a row widget of its own, so updateFacts can hide the whole row through
    // the button's parent widget.
    auto* thinRow = new QWidget;
    thinRow->setObjectName(QStringLiteral("thinRow"));
    QHBoxLayout* thinLine = indented(thinRow);
    thinLine->addWidget(thin_);
    thinLine->addStretch(1);
    thin_->setObjectName(QStringLiteral("thin"));
    thin_->setFlat(true);
    thin_->setCursor(Qt::PointingHandCursor);
    places->body()->addWidget(thinRow);
    // Thinning is left to the model. Its result comes back through messageChanged and
    // factsChanged.
    connect(thin_, &QPushButton::clicked, this, [this] { model_.thinSnapshots(); });
    // snapper and Timeshift keep some lists for administrators: reading them asks for the
    // password, so only when the user asks.
    auto* lookRow = new QWidget;
    lookRow->setObjectName(QStringLiteral("lookRow"));
    QHBoxLayout* lookLine = indented(lookRow);
    look_->setObjectName(QStringLiteral("look"));
    look_->setFlat(true);
    look_->setCursor(Qt::PointingHandCursor);
    look_->setToolTip(QStringLiteral("Your desktop asks for your password; Korvane never sees it"));
    lookLine->addWidget(look_);
    auto* lookNote = label(QStringLiteral("Snapper or Timeshift lists some snapshots only to administrators."),
                           TextStyle::caption, Tone::secondary, QStringLiteral("lookNote"));
    lookNote->setWordWrap(true);
    lookLine->addWidget(lookNote, 1);
    places->body()->addWidget(lookRow);
    // Looking for administrator-only snapshots is also left to the model; the page changes only
    // when the model signals.
    connect(look_, &QPushButton::clicked, this, [this] { model_.lookForSnapshots(); });
    places->body()->addWidget(new Divider);
    docker_ = addPlace(places->body(), QStringLiteral("shippingbox"), QStringLiteral("Docker disk image"),
                       QStringLiteral("docker"));
    scroll->add(places);

    // Scanning.
    scroll->add(insetHeading(QStringLiteral("Scanning"), QStringLiteral("scanningHeading")));
    auto* scanning = new Card;
    scanning->setObjectName(QStringLiteral("scanning"));
    scanning->body()->setSpacing(10);
    auto* switchRow = new QHBoxLayout;
    switchRow->setSpacing(12);
    auto* switchTexts = new QVBoxLayout;
    switchTexts->setSpacing(2);
    switchTexts->addWidget(label(QStringLiteral("Include app containers in the Space Map and Duplicates"),
                                 TextStyle::body, Tone::primary));
    auto* switchNote = label(QStringLiteral("~/.var/app holds sandboxed apps' data. Takes effect on the next Rescan."),
                             TextStyle::caption, Tone::secondary);
    switchNote->setWordWrap(true);
    switchTexts->addWidget(switchNote);
    switchRow->addLayout(switchTexts, 1);
    containers_->setObjectName(QStringLiteral("includeContainers"));
    containers_->setAccessibleName(QStringLiteral("Include app containers"));
    switchRow->addWidget(containers_, 0, Qt::AlignVCenter);
    scanning->body()->addLayout(switchRow);
    scroll->add(scanning);
    connect(containers_, &ToggleSwitch::toggled, this, [this](bool on) {
        // The switch changes the setting only when it differs from the model. When
        // includeContainersChanged sets the switch and it emits toggled, the values match and
        // nothing is sent back.
        if (on != model_.includeContainers()) model_.setIncludeContainers(on);
    });

    connect(&model_, &SystemStorageModel::loadingChanged, this, &SystemDataPage::updateLoading);
    connect(&model_, &SystemStorageModel::messageChanged, this, &SystemDataPage::updateMessage);
    connect(&model_, &SystemStorageModel::systemDataChanged, this, &SystemDataPage::updateSystemData);
    connect(&model_, &SystemStorageModel::factsChanged, this, &SystemDataPage::updateFacts);
    connect(&model_, &SystemStorageModel::includeContainersChanged, this,
            [this] { containers_->setChecked(model_.includeContainers()); });
    // The switch starts at the model's current setting, since its change signal fires only on
    // later changes.
    containers_->setChecked(model_.includeContainers());
    tintRefresh();
    // Each update runs once now, because the connections above report only changes made after this
    // point.
    updateLoading();
    updateMessage();
    updateSystemData();
    updateFacts();
}

void SystemDataPage::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // On a palette change the icon is drawn again, so its colour follows a theme switch.
    if (event->type() == QEvent::PaletteChange) tintRefresh();
}

// The theme's symbol drawn in the text colour, so it reads in both appearances.
void SystemDataPage::tintRefresh() {
    // The icon is drawn at the button's icon height and the screen's pixel ratio, in the palette's
    // secondary text colour.
    const int side = refresh_->iconSize().height();
    refresh_->setIcon(QIcon(Icons::pixmap(QStringLiteral("arrow.clockwise.circle"), side,
                                          Colors::secondaryText(palette()), devicePixelRatioF())));
}

void SystemDataPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Each appearance measures again; a window coming back from the dock is no new one.
    if (!event->spontaneous()) model_.load();
}

SystemDataPage::Place SystemDataPage::addPlace(QVBoxLayout* card, const QString& icon, const QString& title,
                                               const QString& name) {
    auto* row = new QWidget;
    row->setObjectName(name);
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    line->setSpacing(10);
    auto* symbol = new SymbolIcon(icon, 15, Tone::secondary);
    auto* iconBox = new QWidget;
    // A fixed-width icon column keeps the titles of every place row lined up, whatever each
    // symbol's width.
    iconBox->setFixedWidth(TypeScale::pixels(22));
    auto* iconLine = new QHBoxLayout(iconBox);
    iconLine->setContentsMargins(0, 0, 0, 0);
    iconLine->addWidget(symbol, 0, Qt::AlignCenter);
    line->addWidget(iconBox);
    auto* texts = new QVBoxLayout;
    texts->setSpacing(2);
    texts->addWidget(label(title, TextStyle::body, Tone::primary, QStringLiteral("title")));
    // Place returns the value and detail labels for later filling. The value sits at the right,
    // after 12 points of spacing.
    Place place{label(QString(), TextStyle::body, Tone::secondary, QStringLiteral("value")),
                label(QString(), TextStyle::caption, Tone::secondary, QStringLiteral("detail"))};
    place.detail->setWordWrap(true);
    texts->addWidget(place.detail);
    line->addLayout(texts, 1);
    line->addSpacing(12);
    line->addWidget(place.value);
    card->addWidget(row);
    return place;
}

// "snapper #12" with a date gives "snapper #12 · " and the relative date, on the left. A Timeshift
// name without a date gives "Timeshift · " and the name. Any snapshot marked isTimeMachine reads
// "can be thinned", whoever manages it.
std::pair<QString, QString> SystemDataPage::snapshotTexts(const LocalSnapshot& snapshot) {
    const QString name = QString::fromStdString(snapshot.name);
    // snapper's snapshots carry their number in their name; Timeshift's are dated folders.
    const bool timeshift = !name.startsWith(QStringLiteral("snapper #"));
    QString left = timeshift ? QStringLiteral("Timeshift") : name;
    if (snapshot.date) {
        left += QStringLiteral(" · ") + QString::fromStdString(RelativeDate::string(*snapshot.date));
    } else if (timeshift) {
        left += QStringLiteral(" · ") + name;
    }
    QString right = snapshot.isTimeMachine ? QStringLiteral("can be thinned")
                    : timeshift            ? QStringLiteral("managed by Timeshift")
                                           : QStringLiteral("managed by snapper");
    return {left, right};
}

void SystemDataPage::updateLoading() {
    loading_->setVisible(model_.isLoading());
    refresh_->setEnabled(!model_.isLoading());
    // The total's text depends on the loading state, so a change in loading also refreshes the
    // breakdown.
    updateSystemData();
}

void SystemDataPage::updateMessage() {
    const auto& message = model_.message();
    message_->setFullText(message.value_or(QString()));
    // The row shows whenever the model holds a message, even an empty one, and hides when it holds
    // none.
    messageRow_->setVisible(message.has_value());
}

void SystemDataPage::updateSystemData() {
    const auto& parts = model_.systemData();
    std::int64_t total = 0;
    for (const auto& part : parts) total += part.bytes;
    // "Measuring…" shows only while loading with no parts yet. Otherwise the total is the sum,
    // which is 0 bytes when a load found nothing.
    total_->setFullText(parts.empty() && model_.isLoading() ? QStringLiteral("Measuring…") : longText(total));

    std::vector<ProportionBarView::Part> segments;
    for (const auto& part : parts) segments.push_back({QString::fromStdString(part.name), part.bytes});
    // When the names and sizes match the strip's current parts in the same order, the rows are
    // left as they are. The first call, with no parts on either side, returns here too.
    if (segments.size() == bar_->parts().size() &&
        std::equal(segments.begin(), segments.end(), bar_->parts().begin(),
                   [](const auto& a, const auto& b) { return a.name == b.name && a.bytes == b.bytes; })) {
        return;
    }
    // The strip is updated before the rows are rebuilt, and both follow the same order, so dot i
    // and segment i share a hue.
    bar_->setParts(std::move(segments));

    refillLayout(parts_, [&] {
        for (std::size_t i = 0; i < parts.size(); ++i) {
            const auto& part = parts[i];
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("part"));
            row->setAccessibleName(QString::fromStdString(part.name));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto* dotBox = new QVBoxLayout;
            dotBox->setContentsMargins(0, 4, 0, 0);
            // The dot's hue comes from its position in the list, matching the strip segment at
            // that position.
            dotBox->addWidget(dot(Colors::hue(static_cast<int>(i))));
            dotBox->addStretch(1);
            line->addLayout(dotBox);
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            texts->addWidget(
                label(QString::fromStdString(part.name), TextStyle::callout, Tone::primary, QStringLiteral("name")));
            // The extra parts carry an empty note, so they get a name and a size with no caption.
            if (!part.note.empty()) {
                texts->addWidget(label(QString::fromStdString(part.note), TextStyle::caption, Tone::secondary,
                                       QStringLiteral("note")));
            }
            line->addLayout(texts, 1);
            line->addWidget(label(longText(part.bytes), TextStyle::callout, Tone::secondary, QStringLiteral("size")), 0,
                            Qt::AlignTop);
            parts_->addWidget(row);
        }
    });
}

void SystemDataPage::updateFacts() {
    const auto& snapshots = model_.snapshots();
    // "None" only when nothing can be hidden from this user.
    snapshots_.value->setFullText(!snapshots.empty()         ? QString::number(snapshots.size())
                                  : model_.snapshotsHidden() ? emDash()
                                                             : QStringLiteral("None"));
    bool thinnable = false;
    refillLayout(snapshotRows_, [&] {
        for (const auto& snapshot : snapshots) {
            // The thin row appears if any listed snapshot is marked isTimeMachine, the same flag
            // that labels it "can be thinned".
            thinnable = thinnable || snapshot.isTimeMachine;
            const auto [left, right] = snapshotTexts(snapshot);
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("snapshot"));
            row->setAccessibleName(QString::fromStdString(snapshot.name));
            QHBoxLayout* line = indented(row);
            auto* leftLabel = label(left, TextStyle::callout, Tone::primary, QStringLiteral("left"));
            // Eliding in the middle keeps both the kind of snapshot at the start and the end of a
            // long name in view.
            leftLabel->setElideMiddle(true);
            line->addWidget(leftLabel, 1);
            line->addWidget(label(right, TextStyle::caption, Tone::secondary, QStringLiteral("right")));
            snapshotRows_->addWidget(row);
        }
    });
    // The whole row is hidden, not just the button, so its indent and spacing take no room.
    thin_->parentWidget()->setVisible(thinnable);
    // The Look row shows only while the model reports that some snapshots may be hidden.
    look_->parentWidget()->setVisible(model_.snapshotsHidden());

    // No Docker result gives an em dash and a note that the folder is missing or unreadable.
    // Otherwise the size shows together with the steps to shrink the image.
    if (const auto& docker = model_.docker()) {
        docker_.value->setFullText(longText(docker->bytes));
        docker_.detail->setFullText(
            QStringLiteral("Clean Docker from the tray (with Docker running), then lower the "
                           "limit in Docker Desktop › Settings › Resources."));
    } else {
        docker_.value->setFullText(emDash());
        docker_.detail->setFullText(QStringLiteral("Docker Desktop isn't installed, or its folder needs permission."));
    }
}

}  // namespace korvane
