/*
 * Builds the Activity page's widgets once in the constructor and then keeps them current from
 * MonitorModel's signals. Sample and battery signals rewrite the tile texts and charts and then
 * let placeTiles pack the tiles that have data two to a row. Volume, drive, process and port
 * signals refill their cards row by row. showEvent, hideEvent and the destructor pair
 * model_.start() with model_.stop() through viewing_, so each start has one stop. Stop buttons and
 * row menus both lead to askToStop, which records stopping_ and opens the confirmation; only its
 * first callback calls model_.stopProcess.
 */
#include "system/activity_page.h"

#include <QGridLayout>
#include <QHBoxLayout>
#include <QMenu>
#include <QMessageBox>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "cleanup/byte_format.h"
#include "system/activity_tile_view.h"
#include "system/line_chart_view.h"
#include "system/meter_view.h"
#include "system/monitor_model.h"
#include "system/page_column_view.h"
#include "ui/card.h"
#include "ui/divider.h"
#include "ui/group_heading.h"
#include "ui/layout_clear.h"
#include "ui/plain_tool_tip.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

QString longText(std::int64_t bytes) {
    return QString::fromStdString(ByteFormat::longText(bytes));
}

QString memoryText(std::int64_t bytes) {
    return QString::fromStdString(ByteFormat::memory(bytes));
}

// A rate truncated to whole bytes per second.
QString rateText(double perSecond) {
    // Negative rates are clamped to zero before truncating, so 1536.9 becomes 1536 and -3 becomes
    // 0; the result is longText of that number followed by "/s".
    return longText(static_cast<std::int64_t>(std::trunc(std::max(0.0, perSecond)))) + QStringLiteral("/s");
}

// An empty name leaves the widget's object name untouched; every other name is set as given.
TextLabel* label(const QString& text, TextStyle style, Tone tone, const QString& name = QString()) {
    auto* made = new TextLabel(text, style, tone);
    if (!name.isEmpty()) made->setObjectName(name);
    return made;
}

// A label of a fixed width in points, its text at one end.
TextLabel* fixedLabel(const QString& text, int width, Qt::Alignment alignment, Tone tone, TextStyle style,
                      const QString& name) {
    auto* made = label(text, style, tone, name);
    // The width given in points is converted to pixels through TypeScale, so the column keeps its
    // width at any text scale.
    made->setFixedWidth(TypeScale::pixels(width));
    // Vertical centring is always added, so callers pass only the horizontal end.
    made->setAlignment(alignment | Qt::AlignVCenter);
    return made;
}

// These two hues must match the network tile's detail text "↓ blue, ↑ green" set in the
// constructor; changing one means changing the other.
QColor downloadColour() {
    return Colors::hue(0);  // blue
}

QColor uploadColour() {
    return Colors::hue(7);  // green
}

}  // namespace

// The charts and the meter are made in the initializer list, ahead of the tiles that take them as
// their content. Each signal is connected before the first round of updates, so the page shows the
// model's current state at once rather than waiting for its next signal.
ActivityPage::ActivityPage(MonitorModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      message_(label(QString(), TextStyle::callout, Tone::secondary, QStringLiteral("message"))),
      tiles_(new QGridLayout),
      cpuChart_(new LineChartView),
      memoryChart_(new LineChartView),
      networkChart_(new LineChartView),
      batteryMeter_(new MeterView) {
    setObjectName(QStringLiteral("activityPage"));
    PageColumnView* scroll = PageColumnView::fill(this, 14);

    message_->setWordWrap(true);
    // Being selectable lets the user copy a message such as a refusal to stop a process.
    message_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    scroll->add(message_);

    cpuChart_->setObjectName(QStringLiteral("cpuChart"));
    memoryChart_->setObjectName(QStringLiteral("memoryChart"));
    networkChart_->setObjectName(QStringLiteral("networkChart"));
    // The tiles are parented to the scroll column but are not put in the grid here; placeTiles
    // adds them on the first updateSamples and updateBattery calls below.
    cpuTile_ = new ActivityTileView(QStringLiteral("CPU"), QStringLiteral("cpu"), cpuChart_, scroll->widget());
    memoryTile_ =
        new ActivityTileView(QStringLiteral("Memory"), QStringLiteral("memorychip"), memoryChart_, scroll->widget());
    networkTile_ =
        new ActivityTileView(QStringLiteral("Network"), QStringLiteral("network"), networkChart_, scroll->widget());
    // The bar sits in the middle of the chart area, as a progress bar would.
    auto* batteryArea = new QWidget;
    auto* batteryLayout = new QVBoxLayout(batteryArea);
    batteryLayout->setContentsMargins(0, 0, 0, 0);
    batteryLayout->addStretch(1);
    batteryLayout->addWidget(batteryMeter_);
    batteryLayout->addStretch(1);
    batteryTile_ =
        new ActivityTileView(QStringLiteral("Battery"), QStringLiteral("battery.50"), batteryArea, scroll->widget());
    cpuTile_->setObjectName(QStringLiteral("cpuTile"));
    memoryTile_->setObjectName(QStringLiteral("memoryTile"));
    networkTile_->setObjectName(QStringLiteral("networkTile"));
    batteryTile_->setObjectName(QStringLiteral("batteryTile"));
    cpuTile_->setDetail(QStringLiteral("all cores · last 5 minutes"));
    networkTile_->setDetail(QStringLiteral("all interfaces · ↓ blue, ↑ green"));
    // The CPU value is a fraction of all cores (cpuText multiplies it by 100), so 1.0 is the top
    // of the chart; the memory chart's ceiling is set per sample instead.
    cpuChart_->setCeiling(1.0);
    tiles_->setHorizontalSpacing(14);
    tiles_->setVerticalSpacing(14);
    // Equal stretch keeps both columns the same width whatever the tiles' texts are.
    tiles_->setColumnStretch(0, 1);
    tiles_->setColumnStretch(1, 1);
    tiles_->setColumnMinimumWidth(0, 10);
    tiles_->setColumnMinimumWidth(1, 10);
    scroll->add(tiles_);

    // The sections are stacked below the tiles in the order they are added here.
    disks_ = addSection(scroll, QStringLiteral("Disks"), std::nullopt, QStringLiteral("disks"));
    processes_ = addSection(scroll, QStringLiteral("Busiest Processes"), QStringLiteral("CPU · Memory"),
                            QStringLiteral("processes"));
    ports_ = addSection(scroll, QStringLiteral("Listening Ports"), std::nullopt, QStringLiteral("ports"));

    connect(&model_, &MonitorModel::sampled, this, &ActivityPage::updateSamples);
    connect(&model_, &MonitorModel::batteryChanged, this, &ActivityPage::updateBattery);
    connect(&model_, &MonitorModel::messageChanged, this, &ActivityPage::updateMessage);
    // Volumes and drives share the Disks card, so a change to either rebuilds the whole card.
    connect(&model_, &MonitorModel::volumesChanged, this, &ActivityPage::rebuildDisks);
    connect(&model_, &MonitorModel::drivesChanged, this, &ActivityPage::rebuildDisks);
    connect(&model_, &MonitorModel::processesChanged, this, &ActivityPage::rebuildProcesses);
    connect(&model_, &MonitorModel::portsChanged, this, &ActivityPage::rebuildPorts);
    updateMessage();
    updateSamples();
    updateBattery();
    rebuildDisks();
    rebuildProcesses();
    rebuildPorts();
}

ActivityPage::~ActivityPage() {
    // A page dropped while on screen still gives its viewer registration back.
    if (viewing_) model_.stop();
}

void ActivityPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A minimised window shows the page again without any stop having happened; the guard keeps
    // start from being called twice for one stop.
    if (viewing_) return;
    viewing_ = true;
    model_.start();
}

void ActivityPage::hideEvent(QHideEvent* event) {
    QWidget::hideEvent(event);
    // A minimised window keeps its page; only a page really taken off screen stops.
    if (!viewing_ || isVisible()) return;
    viewing_ = false;
    model_.stop();
}

// The heading gets the object name with "Heading" appended and the card the bare name, so "disks"
// yields "disksHeading" and "disks". The optional trailing text goes to the heading, as in "CPU ·
// Memory" above the process columns.
Card* ActivityPage::addSection(PageColumnView* column, const QString& title, const std::optional<QString>& trailing,
                               const QString& name) {
    auto* section = new QVBoxLayout;
    section->setSpacing(8);
    auto* heading = new GroupHeading(title, trailing);
    heading->setObjectName(name + QStringLiteral("Heading"));
    section->addWidget(heading);
    auto* card = new Card;
    card->setObjectName(name);
    card->body()->setSpacing(10);
    section->addWidget(card);
    column->add(section);
    return card;
}

// ---- Texts ---------------------------------------------------------------------------------

QString ActivityPage::cpuText(double cpu) {
    // The fraction is truncated, not rounded: 0.537 gives 53 and "53%".
    return QString::number(static_cast<long long>(std::trunc(cpu * 100))) + QStringLiteral("%");
}

// Pressure 1 or below is normal, 2 to 3 a warning, 4 and above critical. updateSamples colours the
// memory chart with the same cut at 1, so the two must change together.
QString ActivityPage::pressureLevel(int pressure) {
    if (pressure <= 1) return QStringLiteral("normal");
    if (pressure <= 3) return QStringLiteral("warning");
    return QStringLiteral("critical");
}

QString ActivityPage::memoryDetail(const MemoryStats& memory) {
    // For example "pressure normal · compressed 1.2 GB · swap 0 bytes", with each byte count in
    // ByteFormat's memory form.
    return QStringLiteral("pressure ") + pressureLevel(memory.pressure) + QStringLiteral(" · compressed ") +
           memoryText(memory.compressed) + QStringLiteral(" · swap ") + memoryText(memory.swapUsed);
}

QString ActivityPage::networkText(double download, double upload) {
    return QStringLiteral("↓ ") + rateText(download) + QStringLiteral("  ↑ ") + rateText(upload);
}

// Charging takes precedence over plugged in: 80 while charging gives "80% · charging", plugged in
// but not charging gives "80% · plugged in", and on battery just "80%".
QString ActivityPage::batteryText(const BatteryStats& battery) {
    QString text = QString::number(battery.percent) + QStringLiteral("%");
    if (battery.isCharging) {
        text += QStringLiteral(" · charging");
    } else if (battery.isPluggedIn) {
        text += QStringLiteral(" · plugged in");
    }
    return text;
}

QString ActivityPage::batteryDetail(const BatteryStats& battery) {
    QStringList parts;
    // Each part is added only when its value is known, and an empty list yields an empty string.
    // For example 135 minutes gives "2h 15m left", or "2h 15m to full" while charging.
    if (const auto minutes = battery.minutesRemaining) {
        parts << QString::number(*minutes / 60) + QStringLiteral("h ") + QString::number(*minutes % 60) +
                     QStringLiteral("m ") + (battery.isCharging ? QStringLiteral("to full") : QStringLiteral("left"));
    }
    if (battery.healthPercent)
        parts << QStringLiteral("health ") + QString::number(*battery.healthPercent) + QStringLiteral("%");
    if (battery.cycleCount) parts << QString::number(*battery.cycleCount) + QStringLiteral(" cycles");
    if (battery.temperature) parts << QString::asprintf("%.1f", *battery.temperature) + QStringLiteral(" °C");
    // Power under 0.1 W either way is left out. A positive value gets an explicit plus sign, so
    // 12.34 shows "+12.3 W", and a negative one keeps the minus that %.1f prints.
    if (battery.watts && std::abs(*battery.watts) >= 0.1) {
        parts << (*battery.watts > 0 ? QStringLiteral("+") : QString()) + QString::asprintf("%.1f W", *battery.watts);
    }
    return parts.join(QStringLiteral(" · "));
}

// ---- Model changes -------------------------------------------------------------------------

void ActivityPage::updateMessage() {
    const auto& message = model_.message();
    // Without a message the text is cleared and the label hidden, so it takes no room at the top
    // of the page.
    message_->setFullText(message.value_or(QString()));
    message_->setVisible(message.has_value());
}

void ActivityPage::updateSamples() {
    cpuTile_->setValue(cpuText(model_.cpu()));
    cpuChart_->setSeries({{model_.cpuHistory(), Tone::accent, {}}});

    // Without memory statistics the memory tile keeps its last texts, and placeTiles takes it out
    // of the grid.
    if (const auto& memory = model_.memory()) {
        memoryTile_->setValue(memoryText(memory->used) + QStringLiteral(" of ") + memoryText(memory->total));
        memoryTile_->setDetail(memoryDetail(*memory));
        // The ceiling is the total memory, so the chart's height stands for all of memory rather
        // than the highest sample.
        memoryChart_->setSeries({{model_.memoryHistory(), memory->pressure <= 1 ? Tone::accent : Tone::warning, {}}});
        memoryChart_->setCeiling(static_cast<double>(memory->total));
    }

    networkTile_->setValue(networkText(model_.downloadRate(), model_.uploadRate()));
    // Both directions share one chart and its scale, told apart only by colour.
    networkChart_->setSeries({{model_.downloadHistory(), Tone::accent, downloadColour()},
                              {model_.uploadHistory(), Tone::accent, uploadColour()}});
    // Runs on every sample because memory statistics may come or go between samples.
    placeTiles();
}

void ActivityPage::updateBattery() {
    if (const auto& battery = model_.battery()) {
        batteryTile_->setSymbol(battery->isCharging ? QStringLiteral("battery.100.bolt")
                                                    : QStringLiteral("battery.50"));
        batteryTile_->setValue(batteryText(*battery));
        batteryTile_->setDetail(batteryDetail(*battery));
        // The meter takes a fraction, so 50 percent becomes 0.5.
        batteryMeter_->setFraction(battery->percent / 100.0);
    }
    placeTiles();
}

// A missing tile closes its gap: the next one takes its cell.
void ActivityPage::placeTiles() {
    // The shown tiles go row by row, two to a row: the i-th sits at row i / 2, column i % 2. With
    // memory but no battery that puts the CPU tile at (0,0), memory at (0,1) and network at (1,0).
    // The loop first checks whether every shown tile is already in its cell, so an unchanged
    // arrangement costs no relayout on each sample.
    std::vector<ActivityTileView*> shown{cpuTile_};
    if (model_.memory()) shown.push_back(memoryTile_);
    shown.push_back(networkTile_);
    if (model_.battery()) shown.push_back(batteryTile_);
    bool same = true;
    for (std::size_t i = 0; i < shown.size() && same; ++i) {
        int row = -1;
        int column = -1;
        int rows = 0;
        int columns = 0;
        // indexOf returns -1 for a tile not in the grid, which always means the layout must be
        // redone.
        const int at = tiles_->indexOf(shown[i]);
        if (at < 0) {
            same = false;
            break;
        }
        tiles_->getItemPosition(at, &row, &column, &rows, &columns);
        same = row == static_cast<int>(i / 2) && column == static_cast<int>(i % 2);
    }
    // The count catches a tile left over after one disappears: when the battery goes away the
    // first three tiles are still in place, but the grid holds four.
    if (same && tiles_->count() == static_cast<int>(shown.size())) return;
    // All four tiles are taken out and hidden before the shown ones are put back, so a tile that
    // is no longer shown stays hidden and out of the grid.
    for (ActivityTileView* tile : {cpuTile_, memoryTile_, networkTile_, batteryTile_}) {
        tiles_->removeWidget(tile);
        tile->hide();
    }
    for (std::size_t i = 0; i < shown.size(); ++i) {
        tiles_->addWidget(shown[i], static_cast<int>(i / 2), static_cast<int>(i % 2));
        shown[i]->show();
    }
}

void ActivityPage::rebuildDisks() {
    QVBoxLayout* body = disks_->body();
    // Every row is made anew on each change inside refillLayout; nothing is kept from the previous
    // rows.
    refillLayout(body, [&] {
        for (const VolumeInfo& volume : model_.volumes()) {
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("volume"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(12);
            line->addWidget(new SymbolIcon(QStringLiteral("internaldrive"), 28, Tone::secondary));
            auto* name = fixedLabel(QString::fromStdString(volume.name), 150, Qt::AlignLeft, Tone::primary,
                                    TextStyle::body, QStringLiteral("name"));
            name->setElideMiddle(true);
            name->setSizePolicy(QSizePolicy::Fixed, name->sizePolicy().verticalPolicy());
            line->addWidget(name);
            // With a total of 500 and 125 free the meter shows 0.75; a total of 0 gives an empty
            // meter instead of a division by zero.
            const double used = static_cast<double>(volume.total - volume.free);
            line->addWidget(new MeterView(volume.total > 0 ? used / static_cast<double>(volume.total) : 0), 1);
            line->addWidget(fixedLabel(longText(volume.free) + QStringLiteral(" free of ") + longText(volume.total),
                                       190, Qt::AlignRight, Tone::secondary, TextStyle::body, QStringLiteral("space")));
            body->addWidget(row);
        }
        for (const DriveInfo& drive : model_.drives()) {
            // A divider before each drive separates the drives from the volumes and from one
            // another.
            body->addWidget(new Divider);
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("drive"));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(6);
            // smartStatus is optional, and an unknown status compares unequal to "Verified", so it
            // takes the warning icon.
            const bool verified = drive.smartStatus == std::string("Verified");
            // Anything short of a verified drive, an unread one included, is worth the user's eye.
            auto* icon = new SymbolIcon(
                verified ? QStringLiteral("checkmark.seal.fill") : QStringLiteral("exclamationmark.triangle.fill"), 13,
                verified ? Tone::success : Tone::danger);
            icon->setObjectName(QStringLiteral("health"));
            line->addWidget(icon);
            auto* verdict = label(
                QStringLiteral("Drive health: ") +
                    (drive.smartStatus ? QStringLiteral("S.M.A.R.T. ") + QString::fromStdString(*drive.smartStatus)
                                       : QStringLiteral("unknown")),
                TextStyle::body, Tone::primary, QStringLiteral("verdict"));
            verdict->setTextStyle(TextStyle::body, QFont::Medium);
            line->addWidget(verdict);
            // The model name is always shown; the size and the TRIM state are added only when
            // known.
            QStringList facts{QString::fromStdString(drive.model)};
            if (drive.bytes) facts << longText(*drive.bytes);
            if (drive.trim) facts << (*drive.trim ? QStringLiteral("TRIM on") : QStringLiteral("TRIM off"));
            line->addSpacing(6);
            // A drive's model names can be long: on a narrow page the facts wrap under
            // themselves rather than push the card past the page's edge.
            auto* shownFacts =
                label(facts.join(QStringLiteral(" · ")), TextStyle::body, Tone::secondary, QStringLiteral("facts"));
            shownFacts->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
            shownFacts->setWordWrap(true);
            line->addWidget(shownFacts, 1);
            body->addWidget(row);
        }
    });
}

QWidget* ActivityPage::stopButton(const ProcessIdentity& process) {
    auto* button = new SymbolButton(QStringLiteral("xmark.circle.fill"), 14);
    button->setObjectName(QStringLiteral("stopButton"));
    const QString help = QStringLiteral("Quit ") + QString::fromStdString(process.name) + QStringLiteral("…");
    button->setToolTip(plainToolTip(help));
    button->setAccessibleName(help);
    // The process identity is captured by value when the row is built, so the click asks about
    // that process even after the list has changed.
    connect(button, &QToolButton::clicked, this, [this, process] { askToStop(process); });
    return button;
}

void ActivityPage::offerMenu(QWidget* row, const ProcessIdentity& process) {
    // The custom policy makes a right click emit customContextMenuRequested with the point in the
    // row's coordinates, which is mapped to the screen below.
    row->setContextMenuPolicy(Qt::CustomContextMenu);
    connect(row, &QWidget::customContextMenuRequested, this, [this, row, process](const QPoint& at) {
        // The menu belongs to the page: the row may be rebuilt while it is open.
        auto* menu = new QMenu(this);
        menu->setObjectName(QStringLiteral("processMenu"));
        // Parented to the page and deleted on close, each menu is freed once it is dismissed,
        // whatever happens to the row.
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->addAction(QStringLiteral("Quit Process…"), this, [this, process] { askToStop(process); });
        menu->popup(row->mapToGlobal(at));
    });
}

void ActivityPage::rebuildProcesses() {
    QVBoxLayout* body = processes_->body();
    refillLayout(body, [&] {
        // The model's order, busiest first, even when it moves a row away from the pointer:
        // the question before stopping names the process, and the answer goes to that one.
        for (const ProcessStat& process : model_.processes()) {
            const QString name = QString::fromStdString(process.name);
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("process"));
            row->setAccessibleName(name);
            // What the row stands for when the list is built anew: its process.
            row->setProperty("pid", process.id);
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            auto* title = label(name, TextStyle::body, Tone::primary, QStringLiteral("name"));
            title->setElideMiddle(true);
            line->addWidget(title, 1);
            // One decimal, so 12.34 shows as "12.3%".
            line->addWidget(fixedLabel(QString::asprintf("%.1f%%", process.cpu), 60, Qt::AlignRight, Tone::primary,
                                       TextStyle::body, QStringLiteral("cpu")));
            line->addWidget(fixedLabel(memoryText(process.memory), 80, Qt::AlignRight, Tone::secondary, TextStyle::body,
                                       QStringLiteral("memory")));
            // Every process offers it, another user's too: the system refuses those, and the
            // refusal shows at the top of the page.
            const ProcessIdentity identity{process.id, process.name, process.startTime};
            line->addWidget(stopButton(identity));
            offerMenu(row, identity);
            body->addWidget(row);
        }
    });
}

void ActivityPage::rebuildPorts() {
    QVBoxLayout* body = ports_->body();
    refillLayout(body, [&] {
        // The placeholder is added only for an empty list, and then the loop below adds nothing.
        if (model_.ports().empty()) {
            body->addWidget(label(QStringLiteral("Nothing is listening."), TextStyle::body, Tone::secondary,
                                  QStringLiteral("nothingListening")));
        }
        for (const ListeningPort& port : model_.ports()) {
            const QString process = QString::fromStdString(port.process);
            auto* row = new QWidget;
            row->setObjectName(QStringLiteral("port"));
            // port.id() serves both as the accessible name and as the row's property, so it
            // identifies a row across rebuilds.
            row->setAccessibleName(QString::fromStdString(port.id()));
            row->setProperty("portID", QString::fromStdString(port.id()));
            auto* line = new QHBoxLayout(row);
            line->setContentsMargins(0, 0, 0, 0);
            line->setSpacing(8);
            line->addWidget(fixedLabel(QString::asprintf("%lld", static_cast<long long>(port.port)), 60, Qt::AlignLeft,
                                       Tone::primary, TextStyle::body, QStringLiteral("number")));
            auto* name = label(process, TextStyle::body, Tone::primary, QStringLiteral("name"));
            name->setElideMiddle(true);
            // Its whole width while there is room; the flexible space after it would
            // otherwise take all of it.
            name->setSizePolicy(QSizePolicy::Preferred, name->sizePolicy().verticalPolicy());
            line->addWidget(name);
            // Another user's socket can't always be traced to its process: then there is no
            // number to show, and asking to stop it is refused like any process not the user's.
            if (port.pid > 0) {
                line->addWidget(label(QString::asprintf("pid %d", port.pid), TextStyle::caption, Tone::secondary,
                                      QStringLiteral("pid")));
            }
            line->addStretch(1);
            // The address "*" is shown as "all networks"; any other address is shown as given.
            line->addWidget(
                label(port.address == "*" ? QStringLiteral("all networks") : QString::fromStdString(port.address),
                      TextStyle::caption, Tone::secondary, QStringLiteral("address")));
            line->addWidget(fixedLabel(QString::fromStdString(port.user), 90, Qt::AlignRight, Tone::secondary,
                                       TextStyle::caption, QStringLiteral("user")));
            // A port without a traceable process still gets a stop button and a menu, with a pid
            // that is zero or below.
            const ProcessIdentity identity{port.pid, port.process, port.startTime};
            line->addWidget(stopButton(identity));
            offerMenu(row, identity);
            body->addWidget(row);
        }
    });
}

// ---- Stopping ------------------------------------------------------------------------------

void ActivityPage::askToStop(std::int32_t pid, const QString& name, std::uint64_t startTime) {
    // The name is converted to UTF-8 and the call goes to the identity overload, so both paths
    // behave alike.
    askToStop(ProcessIdentity{pid, name.toStdString(), startTime});
}

void ActivityPage::askToStop(const ProcessIdentity& process) {
    const QString name = QString::fromStdString(process.name);
    // stopping_ is set before the confirmation opens, so it names the process while the question
    // is shown; the second callback clears it, and the first sends the identity captured here to
    // the model.
    stopping_ = Stopping{process.pid, name, process.startTime};
    confirmation_.open(
        this,
        {QStringLiteral("Ask ") + name + QStringLiteral(" to quit?"),
         QStringLiteral("Unsaved work in that program may be lost. Only your own processes can be stopped."),
         QStringLiteral("Quit Process"), true},
        [this, process] { model_.stopProcess(process); }, [this] { stopping_.reset(); });
    // Any program can choose its name; it is shown as written, never read as markup.
    if (QMessageBox* dialog = confirmation_.dialog()) dialog->setTextFormat(Qt::PlainText);
}

}  // namespace korvane
