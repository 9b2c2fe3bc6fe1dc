/*
 * Builds the Settings tab as four titled cards and keeps their controls in step with the model.
 * Each control writes straight to the model or its settings store when the user acts. updateValues
 * reads everything back into the controls whenever the model announces a settings change or the
 * interval or usage-profile keys change. Launch at login goes through a LaunchAtLogin object made
 * once per view by a replaceable factory, and its errors and approval state show under the General
 * card. startOver resets the login switch and the messages shown.
 */
#include "popover/settings_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

#include <exception>

#include "app/app_model.h"
#include "cleanup/usage_profile.h"
#include "platform/launch_at_login.h"
#include "popover/refresher.h"
#include "popover/usage_chips.h"
#include "ui/divider.h"
#include "ui/group_heading.h"
#include "ui/segmented_control.h"
#include "ui/text_label.h"
#include "ui/toggle_switch.h"

namespace korvane {

namespace {

// Converted once; the same key string is used for writing, for reading and for filtering the
// Settings::changed signal below.
const QString intervalSetting = QString::fromLatin1(SettingsView::intervalKey);
const QString commandDetail = QStringLiteral("Adds `korvane` to the terminal for reports, cleaning and scripts");

struct Interval {
    const char* title;
    double seconds;
};
// A stored interval must equal one of these seconds exactly for the picker to show a choice; 0 is
// the choice whose caption reports no background work.
const Interval intervals[] = {
    {"Every 3 seconds", 3}, {"Every 10 seconds", 10}, {"Every minute", 60}, {"Only when the Explorer is open", 0}};

struct AppearanceChoice {
    const char* title;
    const char* value;
};
// The titles shown and the values stored in the model. Their order is the segment index, which is
// used both when a segment is picked and in updateValues.
const AppearanceChoice appearances[] = {{"Auto", "system"}, {"Light", "light"}, {"Dark", "dark"}};

// Returns the ToggleSwitch as a QCheckBox, so callers use its clicked signal and setChecked.
QCheckBox* toggle(const QString& name, const QString& accessible) {
    auto* box = new ToggleSwitch;
    box->setObjectName(name);
    box->setAccessibleName(accessible);
    return box;
}

// A titled card: the heading, then the items 10 apart on the card.
QWidget* section(const QString& title, QWidget* content) {
    auto* block = Layouts::column(6);
    block->setObjectName(QStringLiteral("section"));
    block->setProperty("title", title);
    auto* heading = new GroupHeading(title);
    auto* inset = Layouts::row(0);
    inset->layout()->setContentsMargins(4, 0, 4, 0);
    inset->layout()->addWidget(heading);
    block->layout()->addWidget(inset);
    block->layout()->addWidget(Layouts::card(content, 12));
    return block;
}

// A row: the title (and its detail, wrapping) at the left, the control at the right.
QWidget* row(const QString& title, const std::optional<QString>& detail, QWidget* control,
             TextLabel** detailLabel = nullptr) {
    auto* line = Layouts::row(12);
    auto* layout = static_cast<QHBoxLayout*>(line->layout());
    auto* words = Layouts::column(2);
    // The title gives way to the control: it wraps rather than cut a picker's choice.
    auto* heading = new TextLabel(title);
    heading->setWordWrap(true);
    words->layout()->addWidget(heading);
    // Plain text, so characters in a detail are never read as markup.
    if (detail) {
        auto* text = new TextLabel(*detail, TextStyle::caption, Tone::secondary);
        text->setWordWrap(true);
        text->setTextFormat(Qt::PlainText);
        words->layout()->addWidget(text);
        // The out-parameter is set only when a detail exists; automation() relies on it for both
        // of its rows, and both pass a detail.
        if (detailLabel) *detailLabel = text;
    }
    // Stretch 1 on the words and 0 on the control, so extra width goes to the text and the control
    // keeps its size hint.
    layout->addWidget(words, 1);
    layout->addSpacing(8);
    layout->addWidget(control, 0, Qt::AlignVCenter);
    return line;
}

void addItems(QWidget* column, std::initializer_list<QWidget*> items) {
    for (QWidget* item : items) column->layout()->addWidget(item);
}

}  // namespace

SettingsView::LaunchAtLoginSource& SettingsView::launchAtLoginSource() {
    // A static, replaceable factory: assigning to the returned reference changes what every later
    // SettingsView builds. The default builds an AutostartLaunchAtLogin from the model's home.
    static LaunchAtLoginSource source = [](const AppModel& model) -> std::unique_ptr<LaunchAtLogin> {
        return std::make_unique<AutostartLaunchAtLogin>(model.home());
    };
    return source;
}

SettingsView::SettingsView(AppModel& model, QWidget* parent)
    : QWidget(parent), model_(model), launchAtLogin_(launchAtLoginSource()(model)) {
    setObjectName(QStringLiteral("settingsView"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(14);
    layout->addWidget(section(QStringLiteral("General"), general()));
    layout->addWidget(section(QStringLiteral("Tray"), menuBar()));
    layout->addWidget(section(QStringLiteral("Scanning"), scanning()));
    layout->addWidget(section(QStringLiteral("Automation"), automation()));
    // Two sources feed updateValues: the model's own settings signal, and the raw store for the
    // two keys this view writes directly rather than through the model.
    connect(&model_, &AppModel::settingsChanged, this, &SettingsView::updateValues);
    connect(&model_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == intervalSetting || key == QLatin1String("usageProfiles")) updateValues();
    });
    // Called only after all four sections exist, since it sets controls in each of them.
    updateValues();
}

SettingsView::~SettingsView() = default;

// Picks the caption and whether it shows as a warning. For example, 3 gives the Live text with a
// warning, 10 or 30 give the Fresher text with a warning, and 60 or more give the Recommended text
// without one. 0 is caught first because it would otherwise fall into the under-10 branch.
std::pair<QString, bool> SettingsView::intervalCaption(double seconds) {
    if (seconds == 0) {
        return {QStringLiteral("No background work. The Explorer catches up when you open it. Free space in the tray "
                               "is always current."),
                false};
    }
    // Only positive values under a minute warn; a negative value reaches the under-10 text without
    // the warning tone.
    const bool warning = seconds > 0 && seconds < 60;
    if (seconds < 10) {
        return {
            QStringLiteral("Live, but on a computer where builds, tests or downloads write files constantly this keeps "
                           "Korvane busy: noticeably more CPU use and battery drain."),
            warning};
    }
    if (seconds < 60) {
        return {QStringLiteral("Fresher numbers; uses more CPU and battery when lots of files are changing."), warning};
    }
    return {QStringLiteral("Recommended. Sizes stay close to current with almost no extra work. The Explorer always "
                           "updates every few seconds while it's open."),
            false};
}

QWidget* SettingsView::general() {
    auto* items = Layouts::column(10);
    login_ = toggle(QStringLiteral("launchAtLogin"), QStringLiteral("Launch at login"));
    // Checked only when a LaunchAtLogin exists and reports that it is enabled; with none, the
    // switch starts off.
    login_->setChecked(launchAtLogin_ && launchAtLogin_->isEnabled());
    connect(login_, &QCheckBox::clicked, this, &SettingsView::changeLaunchAtLogin);

    QStringList titles;
    for (const AppearanceChoice& choice : appearances) titles.append(QString::fromLatin1(choice.title));
    appearance_ = new SegmentedControl(titles);
    appearance_->setObjectName(QStringLiteral("appearance"));
    appearance_->setAccessibleName(QStringLiteral("Appearance"));
    appearance_->setFont(TypeScale::font(TextStyle::callout));
    connect(appearance_, &SegmentedControl::activated, this,
            [this](int i) { model_.setAppearance(QString::fromLatin1(appearances[i].value)); });

    threshold_ = new QSpinBox;
    threshold_->setObjectName(QStringLiteral("threshold"));
    threshold_->setAccessibleName(QStringLiteral("Low-space alert"));
    threshold_->setRange(1, 200);
    threshold_->setSingleStep(1);
    threshold_->setSuffix(QStringLiteral(" GB"));
    // The comparison stops a value equal to the model's from being written back; updateValues also
    // blocks this signal while it sets the box.
    connect(threshold_, &QSpinBox::valueChanged, this, [this](int value) {
        if (value != model_.thresholdGB()) model_.setThresholdGB(value);
    });

    error_ = new TextLabel(QString(), TextStyle::caption, Tone::danger);
    error_->setObjectName(QStringLiteral("loginError"));
    error_->setWordWrap(true);
    // Hidden until changeLaunchAtLogin has a message; it sits last in the General card.
    error_->hide();
    addItems(items, {row(QStringLiteral("Launch at login"), std::nullopt, login_), new Divider,
                     row(QStringLiteral("Appearance"), std::nullopt, appearance_), new Divider,
                     row(QStringLiteral("Low-space alert"),
                         QStringLiteral("A notification when free space drops below this"), threshold_),
                     error_});
    return items;
}

QWidget* SettingsView::menuBar() {
    auto* items = Layouts::column(10);
    auto* stats = Layouts::column(6);
    stats->layout()->addWidget(new TextLabel(QStringLiteral("Tray stats")));
    auto* boxes = Layouts::row(16);
    cpu_ = new QCheckBox(QStringLiteral("CPU"));
    cpu_->setObjectName(QStringLiteral("menuBarCPU"));
    memory_ = new QCheckBox(QStringLiteral("Memory"));
    memory_->setObjectName(QStringLiteral("menuBarMemory"));
    network_ = new QCheckBox(QStringLiteral("Network"));
    network_->setObjectName(QStringLiteral("menuBarNetwork"));
    // These use clicked, which setChecked in updateValues does not send, so reading values back
    // never writes to the model.
    connect(cpu_, &QCheckBox::clicked, this, [this](bool on) { model_.setMenuBarCPU(on); });
    connect(memory_, &QCheckBox::clicked, this, [this](bool on) { model_.setMenuBarMemory(on); });
    connect(network_, &QCheckBox::clicked, this, [this](bool on) { model_.setMenuBarNetwork(on); });
    addItems(boxes, {cpu_, memory_, network_});
    static_cast<QHBoxLayout*>(boxes->layout())->addStretch(1);
    stats->layout()->addWidget(boxes);
    // The tray icon holds only the free space; the figures are in its tool tip.
    auto* caption = new TextLabel(
        QStringLiteral("Shown in the tray icon's tool tip, updated every 2 seconds. Uses well under 1% CPU."),
        TextStyle::caption, Tone::secondary);
    caption->setObjectName(QStringLiteral("trayStatsCaption"));
    caption->setWordWrap(true);
    stats->layout()->addWidget(caption);
    stats_ = toggle(QStringLiteral("showSystemStats"), QStringLiteral("Stats at the top of this panel"));
    connect(stats_, &QCheckBox::clicked, this, [this](bool on) { model_.setShowSystemStats(on); });
    addItems(items, {stats, new Divider, row(QStringLiteral("Stats at the top of this panel"), std::nullopt, stats_)});
    return items;
}

QWidget* SettingsView::scanning() {
    auto* items = Layouts::column(10);
    interval_ = new QComboBox;
    interval_->setObjectName(QStringLiteral("backgroundInterval"));
    interval_->setAccessibleName(QStringLiteral("Update sizes in the background"));
    // As wide as its longest choice, so no choice is ever cut.
    interval_->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    // The Minimum horizontal policy lets the row give the box more than its size hint but never
    // less; the vertical policy is kept as it was.
    interval_->setSizePolicy(QSizePolicy::Minimum, interval_->sizePolicy().verticalPolicy());
    interval_->setFont(TypeScale::font(TextStyle::callout));  // the small control size
    for (const Interval& interval : intervals)
        interval_->addItem(QString::fromLatin1(interval.title), interval.seconds);
    // activated is sent only for a user's choice, not for setCurrentIndex, so updateValues never
    // causes a write. The store's change for this key then reaches updateValues, which refreshes
    // the caption.
    connect(interval_, &QComboBox::activated, this, [this](int index) {
        if (index < 0) return;
        model_.settings().setValue(intervalSetting, interval_->itemData(index).toDouble());
        model_.explorer().backgroundIntervalChanged();
    });
    intervalCaption_ = new TextLabel(QString(), TextStyle::caption, Tone::secondary);
    intervalCaption_->setObjectName(QStringLiteral("intervalCaption"));
    intervalCaption_->setWordWrap(true);

    auto* usage = Layouts::column(6);
    usage->layout()->addWidget(new TextLabel(QStringLiteral("I use my computer for")));
    // The chips only write the encoded set; the store's change for this key comes back through
    // updateValues, which sets the chips from what was saved.
    chips_ = new UsageChips([this](std::set<UsageProfile> selection) {
        model_.settings().setValue(QStringLiteral("usageProfiles"),
                                   QString::fromStdString(UsageProfiles::encode(selection)));
    });
    usage->layout()->addWidget(chips_);
    usage->layout()->addWidget(
        new TextLabel(QStringLiteral("Those cleanup groups are listed first."), TextStyle::caption, Tone::secondary));
    addItems(items, {row(QStringLiteral("Background updates"), std::nullopt, interval_), intervalCaption_, new Divider,
                     usage});
    return items;
}

QWidget* SettingsView::automation() {
    auto* items = Layouts::column(10);
    autoClean_ = toggle(QStringLiteral("autoCleanEnabled"), QStringLiteral("Clean package and build caches weekly"));
    connect(autoClean_, &QCheckBox::clicked, this, [this](bool on) { model_.setAutoCleanEnabled(on); });
    auto* install = new QPushButton(QStringLiteral("Install…"));
    install->setObjectName(QStringLiteral("installCommand"));
    connect(install, &QPushButton::clicked, this, [this] {
        // The install reply can arrive after this view is gone; the QPointer turns that late call
        // into a no-op instead of touching a deleted widget.
        QPointer<SettingsView> self(this);
        model_.installCommandLineTool([self](QString text) {
            if (!self) return;
            // The reply replaces the command caption until startOver restores the fixed sentence.
            self->cliMessage_ = text;
            self->cliDetail_->setFullText(text);
        });
    });
    addItems(items, {row(QStringLiteral("Clean package and build caches weekly"),
                         QString::fromStdString(model_.autoCleanCaption()), autoClean_, &autoCleanDetail_),
                     new Divider, row(QStringLiteral("Command-line tool"), commandDetail, install, &cliDetail_)});
    // One fixed sentence: the weekly clean covers its caches whether or not they hold
    // anything today, so what a rescan finds changes nothing here.
    autoCleanDetail_->setObjectName(QStringLiteral("autoCleanDetail"));
    cliDetail_->setObjectName(QStringLiteral("commandDetail"));
    return items;
}

void SettingsView::updateValues() {
    // Blocks the two controls whose change signals would otherwise run their handlers: the spin
    // box sends valueChanged on setValue. The checkboxes and the combo box react only to the
    // user's own actions.
    const QSignalBlocker blockThreshold(threshold_);
    const QSignalBlocker blockInterval(interval_);
    int chosen = 0;
    // When nothing matches, index 0 is kept, so an unknown stored appearance shows as Auto.
    for (int i = 0; i < 3; ++i) {
        if (model_.appearance() == QLatin1String(appearances[i].value)) chosen = i;
    }
    appearance_->setCurrentIndex(chosen);
    // Clamped to the spin box's range, for example a stored 500 shows as 200 and 0 shows as 1,
    // without writing the clamped value back.
    threshold_->setValue(static_cast<int>(std::clamp<std::int64_t>(model_.thresholdGB(), 1, 200)));
    cpu_->setChecked(model_.menuBarCPU());
    memory_->setChecked(model_.menuBarMemory());
    network_->setChecked(model_.menuBarNetwork());
    stats_->setChecked(model_.showSystemStats());
    autoClean_->setChecked(model_.autoCleanEnabled());
    // 60 when the key is absent. A stored value that matches no item, such as 30, leaves the index
    // at -1, so the picker shows no choice, while the caption still follows the value (the Fresher
    // text, with a warning).
    const double interval = model_.settings().doubleValue(intervalSetting, 60);
    int index = -1;
    for (int i = 0; i < interval_->count(); ++i) {
        if (interval_->itemData(i).toDouble() == interval) index = i;
    }
    interval_->setCurrentIndex(index);
    const auto [caption, warning] = intervalCaption(interval);
    intervalCaption_->setFullText(caption);
    intervalCaption_->setTone(warning ? Tone::warning : Tone::secondary);
    chips_->setSelection(
        UsageProfiles::decode(model_.settings().stringValue(QStringLiteral("usageProfiles"), QString()).toStdString()));
}

void SettingsView::startOver() {
    // setChecked() does not send clicked(), so this reading calls nothing.
    login_->setChecked(launchAtLogin_ && launchAtLogin_->isEnabled());
    // Clears the login error and puts the command caption back to its fixed sentence, dropping any
    // install reply.
    errorMessage_.reset();
    error_->setFullText(QString());
    error_->hide();
    cliMessage_.reset();
    cliDetail_->setFullText(commandDetail);
}

void SettingsView::changeLaunchAtLogin(bool on) {
    // Without a LaunchAtLogin nothing is written and no message changes.
    if (!launchAtLogin_) return;
    try {
        launchAtLogin_->set(on);
        // A successful set clears the earlier message; if approval is needed, the approval note
        // then takes its place in the error label.
        errorMessage_.reset();
        if (launchAtLogin_->needsApproval()) {
            errorMessage_ = QStringLiteral("The desktop needs your OK: turn Korvane on in its startup settings.");
        }
    } catch (const std::exception& error) {
        // A thrown error's text becomes the message; the switch is still brought into line below.
        errorMessage_ = QString::fromStdString(error.what());
    }
    error_->setFullText(errorMessage_.value_or(QString()));
    error_->setVisible(errorMessage_.has_value());
    // The switch shows what the system reports now; setting it here calls nothing.
    const bool reported = launchAtLogin_->isEnabled() || launchAtLogin_->needsApproval();
    if (reported != login_->isChecked()) login_->setChecked(reported);
}

}  // namespace korvane
