// The Activity page over a monitor model with scripted readings: it keeps the model
// sampling only while on screen, shows what the model read, and asks a process to quit
// only after the user confirmed.

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QGridLayout>
#include <QLabel>
#include <QMenu>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QThreadPool>

#include <pwd.h>
#include <signal.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <optional>

#include "support/sleeping_child.h"
#include "system/activity_page.h"
#include "system/activity_tile_view.h"
#include "system/line_chart_view.h"
#include "system/monitor_model.h"
#include "system/process_list.h"
#include "system/processes.h"
#include "ui/card.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"

namespace korvane {
namespace {

// Scripted readings that sources() turns into the model's sources. Ticks, memory, battery, the
// stop answer and the clock are read through `this` at every call, so changing them after open()
// shows at the next refresh. The four lists are copied when sources() is called, so a test that
// must change a list after open() passes its own source instead.
struct Script {
    CPUTicks ticks{100, 100, 100, 100};
    // 6 << 20 and 8 << 20 bytes are 6 and 8 MiB: the tile shows them as "6 MB of 8 MB", and the
    // memory chart takes the second as its ceiling.
    std::optional<MemoryStats> memory = MemoryStats{6 << 20, 8 << 20, 1 << 20, 0, 0, 1};
    // The last field, 75, is the time left that the tile shows as "1h 15m left"; 80% comes out as
    // the battery.50 symbol.
    std::optional<BatteryStats> battery = BatteryStats{80, false, false, {}, {}, {}, {}, 75};
    // The two rows are pid, name, CPU percent, memory in bytes and start time; 3 << 20 bytes shows
    // as "3 MB", and 777 is the start time a stop must carry.
    std::vector<ProcessStat> processes = {{42, "editor", 12.5, 3 << 20, 777}, {43, "shell", 1, 1 << 20, 778}};
    // The second port has pid 0 and start time 0, so its row gets no "pid" label, while "*" in the
    // first row is shown as "all networks".
    std::vector<ListeningPort> ports = {{42, "editor", "ann", "*", 8080, 777}, {0, "—", "root", "[::1]", 631, 0}};
    std::vector<VolumeInfo> volumes = {{"/", "Root", 100, 40}};
    // Each drive covers one case of size (given or not), S.M.A.R.T. status (none, Verified,
    // Failing) and TRIM (on, off, unknown); DisksShowSpaceAndDriveHealth checks how each one comes
    // out.
    std::vector<DriveInfo> drives = {{"nvme0n1", "Fast Disk", 512'000'000'000, std::nullopt, true},
                                     {"sda", "Old Disk", std::nullopt, "Verified", false},
                                     {"sdb", "Worn Disk", std::nullopt, "Failing", std::nullopt}};
    // Each identity the stop source was given, in order, so a test sees what was asked even when
    // the answer is a refusal.
    std::vector<ProcessIdentity> stopped;
    // Empty means the stop succeeded; any string is the refusal the page shows as "name: reason.".
    std::optional<std::string> stopAnswer;
    double clock = 10;

    MonitorModel::Sources sources() {
        MonitorModel::Sources sources;
        sources.cpuTicks = [this] { return std::optional<CPUTicks>(ticks); };
        sources.memory = [this] { return memory; };
        sources.network = [] { return NetworkBytes{1000, 500}; };
        sources.battery = [this] { return battery; };
        // Copies: the listings run on the pool while the test may change the script.
        sources.processes = [list = processes] { return list; };
        sources.ports = [list = ports] { return list; };
        sources.volumes = [list = volumes] { return list; };
        sources.drives = [list = drives] { return list; };
        // Records the identity before it answers, so both an accepted stop and a refused one leave
        // a trace.
        sources.stop = [this](const ProcessIdentity& identity) {
            stopped.push_back(identity);
            return stopAnswer;
        };
        sources.seconds = [this] { return clock; };
        sources.tickMilliseconds = 3'600'000;  // the test steps the model itself
        return sources;
    }
};

// Lets the listings finish and their results arrive.
void settle() {
    // One wait and one event pass may not be enough: handling a result can queue more pool work or
    // more events. Three rounds is a fixed bound, not a loop that runs until everything is idle.
    for (int round = 0; round < 3; ++round) {
        QThreadPool::globalInstance()->waitForDone();
        QCoreApplication::processEvents();
    }
}

// Builds the page over a fresh model for each test. open() or openWith() must run before any
// lookup, because the helpers dereference `page` without a check.
class ActivityPageTest : public ::testing::Test {
protected:
    void open() { openWith(script.sources()); }
    // The page is given *model, so the model has to outlive it. The first listings are settled
    // here, so the tests begin with rows in place.
    void openWith(MonitorModel::Sources sources) {
        model = std::make_unique<MonitorModel>(std::move(sources));
        page = std::make_unique<ActivityPage>(*model);
        page->resize(860, 1000);
        page->show();
        settle();
    }
    // Drops the page first and settles afterwards, so pool work still running finishes, and its
    // results are handled, while the model is alive.
    void TearDown() override {
        page.reset();
        settle();
    }

    // Looks anywhere under the page by object name, returning null when nothing of that type has
    // the name.
    template <class T = QWidget>
    T* find(const QString& name) const {
        return page->findChild<T*>(name);
    }
    QString text(QWidget* within, const QString& name) const {
        auto* label = within->findChild<TextLabel*>(name);
        return label ? label->fullText() : QStringLiteral("<none>");
    }
    // Only rows not explicitly hidden count, so rows kept for earlier data but hidden now are left
    // out. The card is dereferenced without a check.
    std::vector<QWidget*> rows(const QString& card, const QString& name) const {
        std::vector<QWidget*> found;
        for (QWidget* row : find<Card>(card)->findChildren<QWidget*>(name)) {
            if (!row->isHidden()) found.push_back(row);
        }
        return found;
    }
    // A hidden label may still hold an earlier text, so a hidden message counts as empty.
    QString message() const {
        auto* label = find<TextLabel>(QStringLiteral("message"));
        return label->isHidden() ? QString() : label->fullText();
    }

    Script script;
    // Declared before `page`, so on destruction the page goes first and never outlives the model
    // it refers to.
    std::unique_ptr<MonitorModel> model;
    std::unique_ptr<ActivityPage> page;
};

// Showing the page makes it one user of the model, and the model samples only while it has at
// least one user.
TEST_F(ActivityPageTest, SamplesOnlyWhileOnScreen) {
    open();
    EXPECT_EQ(model->users(), 1);
    EXPECT_TRUE(model->isSampling());
    page->hide();
    EXPECT_EQ(model->users(), 0);
    EXPECT_FALSE(model->isSampling());
    page->show();
    EXPECT_EQ(model->users(), 1);
    page.reset();  // dropped while on screen
    EXPECT_EQ(model->users(), 0);
    EXPECT_FALSE(model->isSampling());
}

// The first reading comes at open(). The refresh adds a second reading, and the CPU percentage
// comes from the difference between the two.
TEST_F(ActivityPageTest, TilesShowTheReadings) {
    open();
    script.ticks = {100 + 999, 100, 101, 100};  // 999 busy ticks out of 1000
    model->refresh();
    settle();
    auto* cpu = find<ActivityTileView>(QStringLiteral("cpuTile"));
    EXPECT_EQ(cpu->value(), QStringLiteral("99%"));  // truncated, not rounded
    EXPECT_EQ(cpu->detail(), QStringLiteral("all cores · last 5 minutes"));
    auto* memory = find<ActivityTileView>(QStringLiteral("memoryTile"));
    // The 6 << 20 and 8 << 20 bytes from the script, in MB.
    EXPECT_EQ(memory->value(), QStringLiteral("6 MB of 8 MB"));
    EXPECT_EQ(memory->detail(), QStringLiteral("pressure normal · compressed 0 bytes · swap 0 bytes"));
    EXPECT_EQ(find<LineChartView>(QStringLiteral("memoryChart"))->ceiling(), 8 << 20);
    auto* network = find<ActivityTileView>(QStringLiteral("networkTile"));
    // The network source returns the same totals at every call, so the rate between two readings
    // is 0 both ways.
    EXPECT_EQ(network->value(), QStringLiteral("↓ 0 bytes/s  ↑ 0 bytes/s"));
    auto* battery = find<ActivityTileView>(QStringLiteral("batteryTile"));
    EXPECT_EQ(battery->value(), QStringLiteral("80%"));
    EXPECT_EQ(battery->detail(), QStringLiteral("1h 15m left"));
    EXPECT_EQ(battery->symbol(), QStringLiteral("battery.50"));
}

// Pressure 2 gives the warning wording and the warning tone. The optional holds a value by
// default, so the dereference is sound.
TEST_F(ActivityPageTest, PressureTurnsTheMemoryLineOrange) {
    script.memory->pressure = 2;
    open();
    // Only the first 16 characters are compared, the length of "pressure warning"; the rest of the
    // detail is not checked here.
    EXPECT_EQ(find<ActivityTileView>(QStringLiteral("memoryTile"))->detail().left(16),
              QStringLiteral("pressure warning"));
    EXPECT_EQ(find<LineChartView>(QStringLiteral("memoryChart"))->series().front().tone, Tone::warning);
}

// Without a battery reading the remaining tiles move up to fill the grid: the network tile takes
// row 1, column 0.
TEST_F(ActivityPageTest, MissingTilesCloseTheGap) {
    script.battery.reset();
    open();
    // The grid is the first QGridLayout found under the tiles' parent.
    auto* grid = find<ActivityTileView>(QStringLiteral("cpuTile"))->parentWidget()->findChild<QGridLayout*>();
    ASSERT_NE(grid, nullptr);
    const auto cell = [&](const QString& name) {
        int row = -1, column = -1, rows = 0, columns = 0;
        const int at = grid->indexOf(find<QWidget>(name));
        // A widget that is not in the grid gives (-1, -1), so a missing tile fails the comparisons
        // below instead of reading a bad index.
        if (at < 0) return std::make_pair(-1, -1);
        grid->getItemPosition(at, &row, &column, &rows, &columns);
        return std::make_pair(row, column);
    };
    EXPECT_EQ(cell(QStringLiteral("cpuTile")), std::make_pair(0, 0));
    EXPECT_EQ(cell(QStringLiteral("memoryTile")), std::make_pair(0, 1));
    EXPECT_EQ(cell(QStringLiteral("networkTile")), std::make_pair(1, 0));
    // The battery tile stays in the page but hidden; only the cells of the others move.
    EXPECT_TRUE(find<QWidget>(QStringLiteral("batteryTile"))->isHidden());
}

// open() takes one sample and each refresh one more; the chart stays in its collecting state until
// it holds three values.
TEST_F(ActivityPageTest, ChartsCollectUntilTheThirdSample) {
    open();
    auto* chart = find<LineChartView>(QStringLiteral("cpuChart"));
    EXPECT_TRUE(chart->isCollecting());
    model->refresh();
    EXPECT_TRUE(chart->isCollecting());
    model->refresh();
    EXPECT_FALSE(chart->isCollecting());
    EXPECT_EQ(chart->series().front().values.size(), 3u);
}

// batteryText and batteryDetail are static, so these cases need no page.
TEST_F(ActivityPageTest, BatteryDetails) {
    struct Case {
        BatteryStats battery;
        const char* text;
        const char* detail;
    };
    // The seventh field is watts: 12.34 shows as "+12.3 W" with a sign, -7.5 keeps its minus, and
    // 0.05 in the first case leaves no watts in the detail. The last field, in minutes, gives 75 →
    // "1h 15m" and 125 → "2h 5m", and 31.24 °C rounds to 31.2. With every optional empty the
    // detail is empty.
    const std::vector<Case> cases = {
        {{75, false, false, {}, {}, {}, 0.05, 75}, "75%", "1h 15m left"},
        {{40, true, true, 310, 92, 31.24, 12.34, 125},
         "40% · charging",
         "2h 5m to full · health 92% · 310 cycles · 31.2 °C · +12.3 W"},
        {{100, false, true, {}, {}, {}, -7.5, {}}, "100% · plugged in", "-7.5 W"},
        {{55, false, false, {}, {}, {}, {}, {}}, "55%", ""},
    };
    for (const Case& one : cases) {
        EXPECT_EQ(ActivityPage::batteryText(one.battery), QString::fromUtf8(one.text));
        EXPECT_EQ(ActivityPage::batteryDetail(one.battery), QString::fromUtf8(one.detail));
    }
}

TEST_F(ActivityPageTest, DisksShowSpaceAndDriveHealth) {
    open();
    const auto volumes = rows(QStringLiteral("disks"), QStringLiteral("volume"));
    ASSERT_EQ(volumes.size(), 1u);
    // The volume's 100 total and 40 free bytes from the script.
    EXPECT_EQ(text(volumes[0], QStringLiteral("space")), QStringLiteral("40 bytes free of 100 bytes"));
    const auto drives = rows(QStringLiteral("disks"), QStringLiteral("drive"));
    ASSERT_EQ(drives.size(), 3u);
    // Only a verified drive gets the seal: one nobody could judge is flagged like a failing one.
    struct Expected {
        const char* verdict;
        const char* facts;
        const char* symbol;
        Tone tone;
    };
    const std::vector<Expected> expected = {
        {"Drive health: unknown", "Fast Disk · 512 GB · TRIM on", "exclamationmark.triangle.fill", Tone::danger},
        {"Drive health: S.M.A.R.T. Verified", "Old Disk · TRIM off", "checkmark.seal.fill", Tone::success},
        {"Drive health: S.M.A.R.T. Failing", "Worn Disk", "exclamationmark.triangle.fill", Tone::danger},
    };
    for (std::size_t i = 0; i < expected.size(); ++i) {
        const Expected& want = expected[i];
        EXPECT_EQ(text(drives[i], QStringLiteral("verdict")), QString::fromUtf8(want.verdict)) << i;
        EXPECT_EQ(text(drives[i], QStringLiteral("facts")), QString::fromUtf8(want.facts)) << i;
        const auto* health = drives[i]->findChild<SymbolIcon*>(QStringLiteral("health"));
        ASSERT_NE(health, nullptr) << i;
        EXPECT_EQ(health->symbol(), QString::fromUtf8(want.symbol)) << i;
        EXPECT_EQ(health->tone(), want.tone) << i;
    }
}

// Rows come in the model's order, so editor, at 12.5% CPU, comes first.
TEST_F(ActivityPageTest, ProcessesAndPorts) {
    open();
    const auto processes = rows(QStringLiteral("processes"), QStringLiteral("process"));
    ASSERT_EQ(processes.size(), 2u);
    EXPECT_EQ(text(processes[0], QStringLiteral("name")), QStringLiteral("editor"));
    EXPECT_EQ(text(processes[0], QStringLiteral("cpu")), QStringLiteral("12.5%"));
    EXPECT_EQ(text(processes[0], QStringLiteral("memory")), QStringLiteral("3 MB"));
    EXPECT_EQ(processes[0]->findChild<SymbolButton*>(QStringLiteral("stopButton"))->toolTip(),
              QStringLiteral("Quit editor…"));

    const auto ports = rows(QStringLiteral("ports"), QStringLiteral("port"));
    ASSERT_EQ(ports.size(), 2u);
    EXPECT_EQ(text(ports[0], QStringLiteral("number")), QStringLiteral("8080"));
    EXPECT_EQ(text(ports[0], QStringLiteral("pid")), QStringLiteral("pid 42"));
    EXPECT_EQ(text(ports[0], QStringLiteral("address")), QStringLiteral("all networks"));
    EXPECT_EQ(text(ports[0], QStringLiteral("user")), QStringLiteral("ann"));
    // Another user's socket whose process can't be traced: no number, yet the stop is
    // offered as on every row (the system refuses it).
    EXPECT_EQ(text(ports[1], QStringLiteral("address")), QStringLiteral("[::1]"));
    // A row whose pid is 0 leaves out the "pid" label altogether instead of showing "pid 0".
    EXPECT_EQ(ports[1]->findChild<TextLabel*>(QStringLiteral("pid")), nullptr);
    for (QWidget* row : {processes[0], processes[1], ports[0], ports[1]}) {
        auto* stop = row->findChild<SymbolButton*>(QStringLiteral("stopButton"));
        ASSERT_NE(stop, nullptr);
        EXPECT_FALSE(stop->isHidden());
        // Every row answers a right click with the page's own menu.
        EXPECT_EQ(row->contextMenuPolicy(), Qt::CustomContextMenu);
    }
    // The empty-list label is created only when there are no ports.
    EXPECT_EQ(find<TextLabel>(QStringLiteral("nothingListening")), nullptr);
}

// A name stands in full where the row has room for it: the flexible space of a row must
// not squeeze it away.
TEST_F(ActivityPageTest, NamesOfProcessesAndPortsAreShownInFull) {
    open();
    for (const auto& [card, row] : {std::pair{"processes", "process"}, std::pair{"ports", "port"}}) {
        for (QWidget* line : rows(QString::fromLatin1(card), QString::fromLatin1(row))) {
            auto* name = line->findChild<TextLabel*>(QStringLiteral("name"));
            ASSERT_NE(name, nullptr) << row;
            // Equal texts mean the label did not shorten its name with "…"; the width check then
            // makes sure the whole name has room.
            EXPECT_EQ(name->text(), name->fullText()) << row;
            EXPECT_GE(name->width(), name->fontMetrics().horizontalAdvance(name->fullText())) << row;
        }
    }
}

TEST_F(ActivityPageTest, NothingListening) {
    script.ports.clear();
    open();
    auto* empty = find<TextLabel>(QStringLiteral("nothingListening"));
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->fullText(), QStringLiteral("Nothing is listening."));
}

// The first click only opens the question and records the process it names; nothing is stopped
// until the user confirms.
TEST_F(ActivityPageTest, StoppingAsksFirstAndCancelAsksNothing) {
    open();
    auto* button = rows(QStringLiteral("processes"), QStringLiteral("process"))[0]->findChild<SymbolButton*>(
        QStringLiteral("stopButton"));
    QTest::mouseClick(button, Qt::LeftButton);
    QMessageBox* dialog = page->confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Ask editor to quit?"));
    EXPECT_EQ(dialog->informativeText(),
              QStringLiteral("Unsaved work in that program may be lost. Only your own processes can be stopped."));
    ASSERT_TRUE(page->stopping());
    EXPECT_EQ(page->stopping()->pid, 42);
    QTest::mouseClick(dialog->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
    // Lets the events queued by the click run before the page is checked.
    QCoreApplication::processEvents();
    EXPECT_TRUE(script.stopped.empty());
    EXPECT_FALSE(page->stopping());
    // Cancelling clears both the pending process and the question, and leaves no message behind.
    EXPECT_EQ(page->confirmation(), nullptr);
    EXPECT_EQ(message(), QString());
}

TEST_F(ActivityPageTest, ConfirmedStopAsksTheModelAndDropsTheRows) {
    open();
    auto* button = rows(QStringLiteral("processes"), QStringLiteral("process"))[0]->findChild<SymbolButton*>(
        QStringLiteral("stopButton"));
    QTest::mouseClick(button, Qt::LeftButton);
    QPushButton* quit = page->confirmation()->findChild<QPushButton*>(QStringLiteral("confirm"));
    EXPECT_EQ(quit->text(), QStringLiteral("Quit Process"));
    QTest::mouseClick(quit, Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(script.stopped.size(), 1u);
    EXPECT_EQ(script.stopped[0].pid, 42);
    EXPECT_EQ(script.stopped[0].name, "editor");
    // The start time that pid 42 had in the scripted list.
    EXPECT_EQ(script.stopped[0].startTime, 777u);  // what the list saw, so a reused number is told apart
    EXPECT_EQ(message(), QStringLiteral("Asked editor to quit."));
    const auto processes = rows(QStringLiteral("processes"), QStringLiteral("process"));
    ASSERT_EQ(processes.size(), 1u);
    EXPECT_EQ(text(processes[0], QStringLiteral("name")), QStringLiteral("shell"));
    // Both rows of pid 42, the process row and the port row, are gone; the pid-0 port row stays.
    EXPECT_EQ(rows(QStringLiteral("ports"), QStringLiteral("port")).size(), 1u);
    EXPECT_FALSE(page->stopping());
}

TEST_F(ActivityPageTest, AStopIsForTheProcessTheUserSawThoughTheListsMovedOn) {
    // The lists refresh while the question is open: the process the user picked left,
    // and a newer one took its number and name.
    auto listed = std::make_shared<std::vector<ProcessStat>>(script.processes);
    MonitorModel::Sources sources = script.sources();
    sources.processes = [listed] { return *listed; };
    openWith(std::move(sources));
    QTest::mouseClick(rows(QStringLiteral("processes"), QStringLiteral("process"))[0]->findChild<SymbolButton*>(
                          QStringLiteral("stopButton")),
                      Qt::LeftButton);
    *listed = {{42, "editor", 50, 1 << 20, 999}};
    model->refresh();
    settle();
    ASSERT_NE(page->confirmation(), nullptr);
    QTest::mouseClick(page->confirmation()->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(script.stopped.size(), 1u);
    // The stop still carries 777, the start time from when the question opened, not the 999 of the
    // refreshed list.
    EXPECT_EQ(script.stopped[0].pid, 42);
    EXPECT_EQ(script.stopped[0].startTime, 777u);
}

// With a refusal the page shows "name: reason." and keeps every row as it was.
TEST_F(ActivityPageTest, ARefusedStopShowsTheReasonAndKeepsTheLists) {
    script.stopAnswer = "That process belongs to another user or the system";
    open();
    // The question opened from a port row names the process behind the port, "editor".
    auto* port = rows(QStringLiteral("ports"), QStringLiteral("port"))[0];
    QTest::mouseClick(port->findChild<SymbolButton*>(QStringLiteral("stopButton")), Qt::LeftButton);
    EXPECT_EQ(page->confirmation()->text(), QStringLiteral("Ask editor to quit?"));
    QTest::mouseClick(page->confirmation()->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    QCoreApplication::processEvents();
    EXPECT_EQ(message(), QStringLiteral("editor: That process belongs to another user or the system."));
    EXPECT_EQ(rows(QStringLiteral("processes"), QStringLiteral("process")).size(), 2u);
    EXPECT_EQ(rows(QStringLiteral("ports"), QStringLiteral("port")).size(), 2u);
}

// Any program can name itself; the question shows the name as it is, never as markup.
TEST_F(ActivityPageTest, TheQuestionShowsAProcessNameAsPlainText) {
    // The name holds markup and an entity; the test expects both shown as written.
    script.processes = {{42, "<b>x</b>&amp;", 12.5, 3 << 20, 777}};
    open();
    QTest::mouseClick(rows(QStringLiteral("processes"), QStringLiteral("process"))[0]->findChild<SymbolButton*>(
                          QStringLiteral("stopButton")),
                      Qt::LeftButton);
    QMessageBox* dialog = page->confirmation();
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->text(), QStringLiteral("Ask <b>x</b>&amp; to quit?"));
    // Any label in the dialog that shows the name must be plain text, or "<b>" would be taken as
    // markup.
    for (QLabel* label : dialog->findChildren<QLabel*>()) {
        if (label->text().contains(QStringLiteral("<b>"))) {
            EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->objectName().toStdString();
        }
    }
    EXPECT_EQ(dialog->textFormat(), Qt::PlainText);
}

// A process name is any bytes the program chose, not always UTF-8: the stop asks for
// the name as the kernel wrote it, which is what the re-check compares.
TEST_F(ActivityPageTest, AStopCarriesTheNameAsTheKernelWroteIt) {
    // Latin-1 bytes that are not valid UTF-8.
    const std::string name = "caf\xe9 \xff";
    script.processes = {{42, name, 12.5, 3 << 20, 777}};
    script.ports = {{42, name, "ann", "*", 8080, 777}};
    open();
    // The question opens from each kind of row, and cancelling each one sends nothing; the single
    // stop counted later comes only from the confirmed one.
    for (const auto& [card, row] : {std::pair{QStringLiteral("processes"), QStringLiteral("process")},
                                    std::pair{QStringLiteral("ports"), QStringLiteral("port")}}) {
        QTest::mouseClick(rows(card, row)[0]->findChild<SymbolButton*>(QStringLiteral("stopButton")), Qt::LeftButton);
        ASSERT_NE(page->confirmation(), nullptr);
        QTest::mouseClick(page->confirmation()->findChild<QPushButton*>(QStringLiteral("cancel")), Qt::LeftButton);
        QCoreApplication::processEvents();
    }
    script.stopAnswer = "No such process";
    QTest::mouseClick(rows(QStringLiteral("ports"), QStringLiteral("port"))[0]->findChild<SymbolButton*>(
                          QStringLiteral("stopButton")),
                      Qt::LeftButton);
    QTest::mouseClick(page->confirmation()->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(script.stopped.size(), 1u);
    // The stop carries the exact bytes, not a text decoded and encoded again.
    EXPECT_EQ(script.stopped[0].name, name);
    // The message decodes the bytes as UTF-8, the same way the expected text does.
    EXPECT_EQ(message(), QString::fromStdString(name) + QStringLiteral(": No such process."));
}

TEST_F(ActivityPageTest, TheRowMenuOffersToQuit) {
    open();
    QWidget* row = rows(QStringLiteral("processes"), QStringLiteral("process"))[1];
    // Emits the signal directly at a point inside the row instead of sending a right click.
    emit row->customContextMenuRequested(QPoint(5, 5));
    auto* menu = page->findChild<QMenu*>(QStringLiteral("processMenu"));
    ASSERT_NE(menu, nullptr);
    // The menu holds one item, which opens the same question as the stop button, here for "shell",
    // the second row.
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Quit Process…"));
    menu->actions()[0]->trigger();
    ASSERT_NE(page->confirmation(), nullptr);
    EXPECT_EQ(page->confirmation()->text(), QStringLiteral("Ask shell to quit?"));
    menu->close();
}

// Another user's process, found on the machine: its rows offer the stop like any
// other, and the system's refusal shows at the top while both lists stay as they are.
TEST_F(ActivityPageTest, AnotherUsersProcessOffersTheStopAndShowsTheRefusal) {
    std::optional<test::SleepingChild> child;
    ProcessIdentity other;
    // As root the test starts its own process as nobody, so the stop it tries can only reach a
    // child of the test.
    if (::getuid() == 0) {
        // Root may signal anyone: the other user is a child of the test's own, so nothing
        // of the machine's is ever at stake.
        const passwd* nobody = ::getpwnam("nobody");
        if (nobody == nullptr) GTEST_SKIP() << "running as root and there is no user nobody to run a process as";
        // The child runs as nobody's uid, so a stop sent by this test's non-root code path is
        // refused as another user's.
        child.emplace(nobody->pw_uid);
        ASSERT_EQ(child->identity.pid, child->pid);
        other = child->identity;
    } else {
        // The first process is the system's; any other of someone else's is better.
        for (const auto& process : ProcessList::read().processes) {
            struct stat info {};
            const std::string folder = "/proc/" + std::to_string(process.id);
            // A process that has already gone, or one of the test's own user, is skipped.
            if (::stat(folder.c_str(), &info) != 0 || info.st_uid == ::getuid()) continue;
            if (other.pid == 0 || other.pid == 1) other = {process.id, process.name, process.startTime};
        }
        if (other.pid == 0) GTEST_SKIP() << "every process on this machine runs as the test's user";
    }
    const QString name = QString::fromStdString(other.name);
    // pid 1 is expected to give the cannot-stop reason, any other process the other-user reason.
    const QString refusal = name + QStringLiteral(": ") +
                            QString::fromLatin1(other.pid == 1 ? Processes::cannotStop : Processes::otherUser) +
                            QStringLiteral(".");
    // The real process is added with its real pid and start time; at 3% CPU it sorts after editor.
    script.processes = {{42, "editor", 12.5, 3 << 20, 777}, {other.pid, other.name, 3, 2 << 20, other.startTime}};
    script.ports = {{42, "editor", "ann", "*", 8080, 777}, {other.pid, other.name, "root", "*", 22, other.startTime}};
    MonitorModel::Sources sources = script.sources();
    // The stop goes to the system, not to the script, so the refusal is the kernel's and
    // `script.stopped` stays empty.
    sources.stop = [](const ProcessIdentity& process) { return Processes::stop(process); };
    openWith(std::move(sources));

    // One "kind:name" entry for each visible row of both cards, in the order they are shown.
    const auto shown = [&] {
        QStringList names;
        for (const auto& [card, kind] : {std::pair{QStringLiteral("processes"), QStringLiteral("process")},
                                         std::pair{QStringLiteral("ports"), QStringLiteral("port")}}) {
            for (QWidget* row : rows(card, kind)) names << kind + QLatin1Char(':') + text(row, QStringLiteral("name"));
        }
        return names;
    };
    const QStringList before = shown();
    ASSERT_EQ(before, (QStringList{"process:editor", "process:" + name, "port:editor", "port:" + name}));

    // Confirming the question that names the process: the system refuses, the refusal
    // shows at the top, and the lists and the process stay.
    const auto confirmRefused = [&] {
        ASSERT_NE(page->confirmation(), nullptr);
        EXPECT_EQ(page->confirmation()->text(), QStringLiteral("Ask ") + name + QStringLiteral(" to quit?"));
        QTest::mouseClick(page->confirmation()->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
        QCoreApplication::processEvents();
        EXPECT_EQ(message(), refusal);
        EXPECT_EQ(shown(), before);
        // A signal 0 checks only that the pid exists; EPERM means it exists but belongs to someone
        // else.
        EXPECT_TRUE(::kill(other.pid, 0) == 0 || errno == EPERM) << "the process still runs";
    };

    // The stop button of the process row.
    QWidget* processRow = rows(QStringLiteral("processes"), QStringLiteral("process"))[1];
    auto* button = processRow->findChild<SymbolButton*>(QStringLiteral("stopButton"));
    ASSERT_NE(button, nullptr);
    ASSERT_FALSE(button->isHidden());
    EXPECT_EQ(button->toolTip(), QStringLiteral("Quit ") + name + QStringLiteral("…"));
    QTest::mouseClick(button, Qt::LeftButton);
    confirmRefused();

    // The menu item of the port row.
    QWidget* portRow = rows(QStringLiteral("ports"), QStringLiteral("port"))[1];
    ASSERT_EQ(portRow->contextMenuPolicy(), Qt::CustomContextMenu);
    emit portRow->customContextMenuRequested(QPoint(5, 5));
    auto* menu = page->findChild<QMenu*>(QStringLiteral("processMenu"));
    ASSERT_NE(menu, nullptr);
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions()[0]->text(), QStringLiteral("Quit Process…"));
    menu->actions()[0]->trigger();
    menu->close();
    // The same refusal and the same lists are expected when the question is opened from the port
    // row's menu.
    confirmRefused();

    // The kernel settles how a process ends with the first deadly signal it is sent, however
    // long the process takes to go: one a stop sent would outrank the SIGKILL sent now.
    if (child) {
        ::kill(child->pid, SIGKILL);
        EXPECT_EQ(child->endedBy(), SIGKILL) << "the refused stops signalled the process";
    }
}

// The rows follow the model's order, busiest first, on every sample, also under the
// pointer. What keeps a moved row safe is the question: it names the process, and the
// answer stops exactly that one, wherever its row went meanwhile.
TEST_F(ActivityPageTest, RowsKeepTheModelsOrderAndTheQuestionKeepsItsProcess) {
    // Three processes in busiest-first order, with distinct start times so the stopped one can be
    // told apart.
    auto listed = std::make_shared<std::vector<ProcessStat>>(std::vector<ProcessStat>{
        {1, "first", 30, 1 << 20, 11}, {2, "second", 20, 1 << 20, 12}, {3, "third", 10, 1 << 20, 13}});
    MonitorModel::Sources sources = script.sources();
    sources.processes = [listed] { return *listed; };
    openWith(std::move(sources));
    const auto names = [&] {
        QStringList shown;
        for (QWidget* row : rows(QStringLiteral("processes"), QStringLiteral("process")))
            shown << text(row, QStringLiteral("name"));
        return shown;
    };
    ASSERT_EQ(names(), (QStringList{"first", "second", "third"}));
    QWidget* second = rows(QStringLiteral("processes"), QStringLiteral("process"))[1];
    // The pointer stays over the second row while the list is sorted again.
    QTest::mouseMove(second, QPoint(second->width() / 3, second->height() / 2));
    QCoreApplication::processEvents();

    // The pointer rests on "second" while "third" becomes the busiest.
    *listed = {{3, "third", 50, 1 << 20, 13}, {1, "first", 40, 1 << 20, 11}, {2, "second", 5, 1 << 20, 12}};
    model->refresh();
    settle();
    // The rows follow the new order even though the pointer was over one of them.
    EXPECT_EQ(names(), (QStringList{"third", "first", "second"}));

    // The user asks to stop the second row, "first"; the list re-sorts before the answer.
    QTest::mouseClick(rows(QStringLiteral("processes"), QStringLiteral("process"))[1]->findChild<SymbolButton*>(
                          QStringLiteral("stopButton")),
                      Qt::LeftButton);
    ASSERT_NE(page->confirmation(), nullptr);
    EXPECT_EQ(page->confirmation()->text(), QStringLiteral("Ask first to quit?"));
    *listed = {{2, "second", 60, 1 << 20, 12}, {3, "third", 30, 1 << 20, 13}, {1, "first", 20, 1 << 20, 11}};
    model->refresh();
    settle();
    // The list moves again while the question is open, and "first" is now last.
    EXPECT_EQ(names(), (QStringList{"second", "third", "first"}));
    ASSERT_NE(page->confirmation(), nullptr);
    QTest::mouseClick(page->confirmation()->findChild<QPushButton*>(QStringLiteral("confirm")), Qt::LeftButton);
    QCoreApplication::processEvents();
    ASSERT_EQ(script.stopped.size(), 1u);
    // The stop goes to the process the question named, pid 1 with start time 11, not to the second
    // row as it now stands.
    EXPECT_EQ(script.stopped[0].pid, 1);
    EXPECT_EQ(script.stopped[0].name, "first");
    EXPECT_EQ(script.stopped[0].startTime, 11u);
    // Only the stopped process's row is dropped; the others keep their order.
    EXPECT_EQ(names(), (QStringList{"second", "third"}));
}

}  // namespace
}  // namespace korvane
