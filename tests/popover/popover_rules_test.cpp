// The popover's rules that need no window: the tray label's words, the height rule, the
// batch the selection bar forms, the History tab's lists, and the texts of the cards.

#include <QDateTime>

#include <gtest/gtest.h>

#include "popover/changes_view.h"
#include "popover/clean_list.h"
#include "popover/header_view.h"
#include "popover/history_view.h"
#include "popover/menu_bar_label.h"
#include "popover/menu_bar_text.h"
#include "popover/popover_tab.h"
#include "popover/popover_view.h"
#include "popover/selection_bar.h"
#include "popover/settings_view.h"
#include "popover/sized_item_row.h"
#include "popover/stats_strip.h"
#include "popover/trash_card.h"

namespace korvane::test {
namespace {

// Sizes here are decimal, so 38 * GB reads "38 GB" and 3'200'000'000 reads "3.2 GB"; memory below
// is given in powers of two (11LL << 30) and still reads "11/16 GB".
constexpr std::int64_t GB = 1'000'000'000;
// The padding character that MenuBarText::padded puts in front of a short reading, so the expected
// titles are built with it rather than with plain spaces.
const QString figure(QChar(0x2007));

// Baseline figures that each test copies and then changes: 38 GB available of 500 GB, 12 GB to
// reclaim, CPU at 0.123, 11 of 16 GB of memory, 15.4 MB/s down and 999.9 B/s up, which read "12%",
// "15M" and "999".
MenuBarFigures sample() {
    MenuBarFigures figures;
    figures.status = DiskStatus{500 * GB, 38 * GB};
    figures.reclaimable = 12 * GB;
    figures.cpu = 0.123;
    MemoryStats memory;
    memory.used = 11LL << 30;
    memory.total = 16LL << 30;
    figures.memory = memory;
    figures.downloadRate = 15'400'000;
    figures.uploadRate = 999.9;
    return figures;
}

// In each title the free space comes first, then " · clean +12 GB" at a warning or critical level.
// The readings that are switched on follow in the order CPU, memory, network, each set off by two
// spaces.
TEST(MenuBarTextTest, EveryCombinationOfTheSwitches) {
    struct Case {
        bool cpu, memory, network;
        DiskLevel level;
        QString expected;
    };
    const QString cpu = "CPU " + figure + "12%";
    const QString mem = "MEM 11/16 GB";
    const QString net = "↓" + figure + "15M ↑" + figure + "999";
    const std::vector<Case> cases = {
        {false, false, false, DiskLevel::ok, "38 GB"},
        {false, false, false, DiskLevel::warning, "38 GB · clean +12 GB"},
        {true, false, false, DiskLevel::ok, "38 GB  " + cpu},
        {false, true, false, DiskLevel::ok, "38 GB  " + mem},
        {false, false, true, DiskLevel::ok, "38 GB  " + net},
        {true, true, false, DiskLevel::critical, "38 GB · clean +12 GB  " + cpu + "  " + mem},
        {true, false, true, DiskLevel::ok, "38 GB  " + cpu + "  " + net},
        {false, true, true, DiskLevel::ok, "38 GB  " + mem + "  " + net},
        {true, true, true, DiskLevel::ok, "38 GB  " + cpu + "  " + mem + "  " + net},
    };
    // Each case starts again from sample(), so no switch or level set by one case carries over
    // into the next.
    for (const auto& entry : cases) {
        MenuBarFigures figures = sample();
        figures.showCPU = entry.cpu;
        figures.showMemory = entry.memory;
        figures.showNetwork = entry.network;
        figures.level = entry.level;
        EXPECT_EQ(MenuBarText::title(figures), entry.expected) << entry.cpu << entry.memory << entry.network;
    }
}

// Without a disk status the title is a single dash even with every reading switched on. A missing
// memory reading drops only its own part, and a warning level with nothing to reclaim drops the
// clean suffix.
TEST(MenuBarTextTest, MissingReadingsAndPadding) {
    MenuBarFigures figures = sample();
    figures.showCPU = figures.showMemory = figures.showNetwork = true;
    figures.status.reset();
    EXPECT_EQ(MenuBarText::title(figures), "–");
    figures = sample();
    figures.showMemory = true;
    figures.memory.reset();
    EXPECT_EQ(MenuBarText::title(figures), "38 GB");
    figures = sample();
    figures.level = DiskLevel::warning;
    figures.reclaimable = 0;
    EXPECT_EQ(MenuBarText::title(figures), "38 GB");

    struct CPU {
        double fraction;
        QString text;
    };
    // The CPU percentage is padded to four characters: "100%" needs no pad, "12%" takes one, and
    // 0.004 reads "0%" with two.
    for (const auto& entry :
         std::vector<CPU>{{1.0, "100%"}, {0.123, figure + "12%"}, {0.004, figure + figure + "0%"}}) {
        figures = sample();
        figures.showCPU = true;
        figures.cpu = entry.fraction;
        EXPECT_EQ(MenuBarText::title(figures), "38 GB  CPU " + entry.text);
    }
    // padded counts characters up to the given width and leaves a longer text whole, as "1000%"
    // shows.
    EXPECT_EQ(MenuBarText::rate(999), "999");
    EXPECT_EQ(MenuBarText::padded("999", 4), figure + "999");
    EXPECT_EQ(MenuBarText::padded("1K", 4), figure + figure + "1K");
    EXPECT_EQ(MenuBarText::padded("15M", 4), figure + "15M");
    EXPECT_EQ(MenuBarText::padded("1000%", 4), "1000%");
}

// The tray label splits the free space into number and unit on two lines, and falls back to one
// dash when there is no status.
TEST(MenuBarLabelTest, TwoShortLinesAtTheTraysSize) {
    MenuBarFigures figures = sample();
    EXPECT_EQ(MenuBarLabel::lines(figures), (QStringList{"38", "GB"}));
    figures.status.reset();
    EXPECT_EQ(MenuBarLabel::lines(figures), QStringList{"–"});
    // At scale 2 the image has twice the pixels but reports the same 22 by 22 device-independent
    // size, so it draws at one size on either kind of screen.
    for (const qreal scale : {1.0, 2.0}) {
        const QImage image = MenuBarLabel::image(sample(), 22, scale);
        EXPECT_EQ(image.width(), static_cast<int>(22 * scale));
        EXPECT_EQ(image.deviceIndependentSize(), QSizeF(22, 22));
        // Badge ground at the centre's edge, text somewhere inside.
        const QColor badge = MenuBarLabel::badgeColour(DiskLevel::ok);
        // The pixel is read 2 logical pixels in from the left edge at half height, on the badge's
        // ground rather than on its text.
        EXPECT_EQ(image.pixelColor(static_cast<int>(2 * scale), image.height() / 2).rgb(), badge.rgb());
    }
    EXPECT_NE(MenuBarLabel::badgeColour(DiskLevel::warning), MenuBarLabel::badgeColour(DiskLevel::ok));
    EXPECT_NE(MenuBarLabel::badgeColour(DiskLevel::critical), MenuBarLabel::badgeColour(DiskLevel::warning));
}

// The override counts only when the whole string reads as a C-locale number, and then it is not
// capped by the screen: "1e3" on a 600 screen gives 1000. Without a valid override the cases fit
// the smaller of 660 and the screen height less 40, so a 900 screen gives 660 and a 600 screen
// gives 560.
TEST(PopoverHeightTest, OverrideOnlyWhenTheWholeValueIsANumber) {
    struct Case {
        std::optional<QString> value;
        std::optional<double> screen;
        double expected;
    };
    const std::vector<Case> cases = {
        {"700", 900, 700},        {"700", std::nullopt, 700}, {"abc", 900, 660},
        {" 700", 900, 660},       {"700 ", 900, 660},         {"", 900, 660},
        {std::nullopt, 900, 660}, {std::nullopt, 600, 560},   {std::nullopt, std::nullopt, 660},
        {"512.5", 600, 512.5},    {"1e3", 600, 1000},
        // A C-locale number has no group separators, and a comma is no decimal point.
        {"1,000", 900, 660},      {"1,000", 600, 560},        {"512,5", 900, 660},
        {"1 000", 900, 660},
    };
    // The message names the value of a failing case, or "(unset)" when there is none.
    for (const auto& entry : cases) {
        EXPECT_EQ(PopoverView::height(entry.value, entry.screen), entry.expected)
            << entry.value.value_or("(unset)").toStdString();
    }
}

// Numbers that are no height a window can have ("nan", "inf", "-5", "1e300" all read as
// numbers) still give the window one, never an undefined conversion.
TEST(PopoverHeightTest, EveryNumberGivesTheWindowAHeightItCanHave) {
    // windowHeight turns the double from height() into an int a widget accepts. The cases show
    // 512.5 rounding up to 513, NaN falling back to 660, and values below 1 or past the widget
    // limit clamped to those bounds.
    struct Case {
        const char* value;
        int expected;
    };
    const std::vector<Case> cases = {
        {"700", 700}, {"512.5", 513}, {"nan", 660}, {"-nan", 660}, {"inf", QWIDGETSIZE_MAX},
        {"-inf", 1},  {"-5", 1},      {"0", 1},     {"1e300", QWIDGETSIZE_MAX},
    };
    // Every case passes a 900 screen, so a value that did not read as a number would also give
    // 660.
    for (const auto& entry : cases) {
        const double height = PopoverView::height(QString::fromLatin1(entry.value), 900.0);
        EXPECT_EQ(PopoverView::windowHeight(height), entry.expected) << entry.value;
    }
}

// fromTitle matches titles exactly, case included, and returns an empty optional for "history" or
// an empty string.
TEST(PopoverTabTest, TitlesAndSymbols) {
    EXPECT_EQ(PopoverTabs::fromTitle("History"), PopoverTab::history);
    EXPECT_FALSE(PopoverTabs::fromTitle("history"));
    EXPECT_FALSE(PopoverTabs::fromTitle(""));
    EXPECT_EQ(PopoverTabs::symbol(PopoverTab::space), "chart.pie");
}

// With something to reclaim the header drops the total and adds the reclaimable amount. The
// fraction full is (500 − 120) / 500 = 0.76, shown as 76. A disk of size 0 gives 0 rather than
// dividing by zero, and a missing status gives an empty tool tip.
TEST(HeaderTest, TextRingAndToolTip) {
    const DiskStatus status{500 * GB, 120 * GB};
    EXPECT_EQ(HeaderView::text(status, 0), "120 GB available of 500 GB");
    EXPECT_EQ(HeaderView::text(status, 3'200'000'000), "120 GB available  ·  +3.2 GB more by cleaning");
    EXPECT_EQ(HeaderView::text(std::nullopt, 5), "Couldn't read disk status");
    EXPECT_EQ(HeaderView::percentage(HeaderView::fraction(status)), 76);
    EXPECT_EQ(HeaderView::percentage(0.735), 74);
    EXPECT_EQ(HeaderView::fraction(DiskStatus{0, 0}), 0);
    EXPECT_EQ(HeaderView::ringToolTip(status, "Data"), "Data: 76% full, 120 GB free of 500 GB");
    EXPECT_EQ(HeaderView::ringToolTip(std::nullopt, "Data"), "");
}

// Builds a row with only its id, Docker flag, measured bytes and cleaning state set; everything
// else keeps its default.
CategoryRow row(const std::string& id, std::optional<std::int64_t> bytes, bool docker = false, bool cleaning = false) {
    CategoryRow result;
    result.category.id = id;
    result.category.isDocker = docker;
    result.bytes = bytes;
    result.isCleaning = cleaning;
    return result;
}

// The batch follows the order of the rows, not the set. It leaves out pip at 0 bytes, unmeasured
// go, gradle while it cleans, aimodels and the ticked "gone", which has no row; uv counts at only
// 5 bytes.
TEST(SelectionBarTest, BatchIsFormedFromTheRowsAtTheClick) {
    const std::vector<CategoryRow> rows = {row("npm", 3 * GB),
                                           row("docker", GB, true),
                                           row("pip", 0),
                                           row("go", std::nullopt),
                                           row("gradle", GB, false, true),
                                           row("aimodels", 2 * GB),
                                           row("uv", 5)};
    const std::set<std::string> ticked = {"npm", "docker", "pip", "go", "gradle", "aimodels", "uv", "gone"};
    const auto deleting = SelectionBar::batch(rows, ticked, CleanMode::deleteNow);
    EXPECT_EQ(deleting.ids, (std::vector<std::string>{"npm", "docker", "uv"}));
    EXPECT_EQ(deleting.leavesSelection, (std::set<std::string>{"npm", "docker", "uv"}));
    // Moving to the Trash also drops the Docker row from the ids, yet leavesSelection still holds
    // docker, so the tick stays on a row the Trash mode skipped.
    const auto trashing = SelectionBar::batch(rows, ticked, CleanMode::moveToTrash);
    EXPECT_EQ(trashing.ids, (std::vector<std::string>{"npm", "uv"}));
    EXPECT_EQ(trashing.leavesSelection, (std::set<std::string>{"npm", "docker", "uv"}));
    // The title switches between "item" and "items" by count; 2'400'000'000 bytes reads "2.4 GB".
    EXPECT_EQ(SelectionBar::confirmationTitle(1, 2'400'000'000), "Clean 1 item and free 2.4 GB?");
    EXPECT_EQ(SelectionBar::confirmationTitle(2, 2'400'000'000), "Clean 2 items and free 2.4 GB?");
    EXPECT_EQ(
        SelectionBar::trashToolTip(true),
        "Can be undone, but frees no space until you empty the Trash. Docker is skipped: it can only be deleted.");
}

// Measured rows under 50'000'000 bytes go to the small list, so npm at 49'999'999 is held back
// while pip at exactly 50'000'000 and unmeasured go are shown.
TEST(CleanListTest, AResultKeepsARowInView) {
    std::vector<CategoryRow> rows = {row("npm", 49'999'999), row("pip", 50'000'000), row("go", std::nullopt)};
    auto arranged = CleanList::arrangement(rows, {});
    ASSERT_EQ(arranged.size(), 1u);
    EXPECT_EQ(arranged[0].shown, (std::vector<std::string>{"pip", "go"}));
    EXPECT_EQ(arranged[0].small, std::vector<std::string>{"npm"});
    rows[0].bytes = 0;
    // Once npm has a message it is shown again even at 0 bytes, and it comes first.
    rows[0].message = "Freed 49.9 MB.";
    arranged = CleanList::arrangement(rows, {});
    EXPECT_EQ(arranged[0].shown, (std::vector<std::string>{"npm", "pip", "go"}));
    // The heading shows what is there: the kept row adds its real 0 bytes, not 50 MB.
    EXPECT_EQ(arranged[0].total, 50'000'000);
}

// A message keeps its row in view and its group in place, but never adds made-up bytes to
// the heading: a cleaned cache reads its real group total, which falls to 0.
TEST(CleanListTest, AGroupTotalCountsOnlyMeasuredBytes) {
    // The developer total is npm's measured bytes plus pip's 14'500'000: 0 or unmeasured gives
    // 14'500'000, 3'000'000 gives 17'500'000 and 80'000'000 gives 94'500'000. Steam keeps its own
    // 40'000'000 group.
    struct Case {
        const char* name;
        std::optional<std::int64_t> npmBytes;
        std::int64_t developerTotal;
    };
    const Case cases[] = {{"cleaned to nothing", 0, 14'500'000},
                          {"not measured again", std::nullopt, 14'500'000},
                          {"partly cleaned", 3'000'000, 17'500'000},
                          {"still large", 80'000'000, 94'500'000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<CategoryRow> rows = {row("npm", c.npmBytes), row("pip", 14'500'000), row("steam", 40'000'000)};
        rows[0].message = "Freed 4.2 MB.";
        const auto arranged = CleanList::arrangement(rows, {});
        ASSERT_EQ(arranged.size(), 2u);
        // Ordered as if the message row held 50 MB: developer caches before games.
        EXPECT_EQ(arranged[0].group, CleanGroups::Group::developer);
        // Even at a total of 14'500'000, which is below steam's 40'000'000, the developer group
        // still comes first, and npm leads it.
        EXPECT_EQ(arranged[0].shown.front(), "npm");
        EXPECT_EQ(arranged[0].total, c.developerTotal);
        EXPECT_EQ(arranged[1].total, 40'000'000);
    }
}

// A record of one byte with a fixed title; only its date and source matter to the History rules
// below.
CleanRecord record(Date date, CleanSource source) {
    return CleanRecord{date, "r", 1, false, source, std::nullopt};
}

// Under 30 days the forecast takes the warning triangle, and at 30 it takes the calendar in the
// accent tone. With no estimate, the second argument chooses between the "needs about two days"
// text and the "not shrinking" text.
TEST(HistoryRulesTest, ForecastDaysAndListedRecords) {
    EXPECT_EQ(HistoryView::forecast(0, true).text, "Your disk is about to fill up.");
    EXPECT_EQ(HistoryView::forecast(1, true).text, "At this rate, your disk is full in about 1 day.");
    EXPECT_EQ(HistoryView::forecast(29, true).symbol, "exclamationmark.triangle.fill");
    EXPECT_EQ(HistoryView::forecast(30, true).symbol, "calendar");
    EXPECT_EQ(HistoryView::forecast(30, true).tone, Tone::accent);
    EXPECT_TRUE(HistoryView::forecast(std::nullopt, false).text.startsWith("Needs about two days"));
    EXPECT_TRUE(HistoryView::forecast(std::nullopt, true).text.startsWith("Free space isn't shrinking"));

    // Twenty cleanups on twenty days and a scan on the last.
    const Date start = Date::fromUnix(1'710'504'000);
    std::vector<CleanRecord> history;
    for (int day = 0; day < 20; ++day) history.push_back(record(start.adding(day * 86'400.0), CleanSource::cleanup));
    history.push_back(record(start.adding(19 * 86'400.0 + 60), CleanSource::scan));
    // Twenty days of records give only 14 days, newest first. The list without scans is capped at
    // 15 records and starts with the day-19 cleanup, not the scan made a minute later, which leads
    // only when scans are included.
    const auto days = HistoryView::days(history);
    ASSERT_EQ(days.size(), 14u);
    EXPECT_EQ(days.front(), HistoryView::dayOf(start.adding(19 * 86'400.0)));
    const auto latest = HistoryView::shown(history, false, std::nullopt);
    ASSERT_EQ(latest.size(), 15u);
    EXPECT_EQ(latest.front().date, history[19].date);
    EXPECT_EQ(HistoryView::shown(history, true, std::nullopt).front().kind(), CleanSource::scan);
    // Filtered to the newest day, the list has the one cleanup, or the cleanup and the scan when
    // scans are included.
    EXPECT_EQ(HistoryView::shown(history, false, days.front()).size(), 1u);
    EXPECT_EQ(HistoryView::shown(history, true, days.front()).size(), 2u);
}

TEST(CardTextsTest, IntervalCaptionsChangesSizesAndBars) {
    struct Interval {
        double seconds;
        const char* starts;
        bool warning;
    };
    // Both 3 and −5 seconds read "Live, but", yet only 3 raises the warning; 10 and 30 warn as
    // well, while 0 and the recommended 60 do not.
    for (const auto& entry : std::vector<Interval>{{0, "No background work.", false},
                                                   {3, "Live, but", true},
                                                   {10, "Fresher numbers", true},
                                                   {30, "Fresher numbers", true},
                                                   {60, "Recommended.", false},
                                                   {-5, "Live, but", false}}) {
        const auto [text, warning] = SettingsView::intervalCaption(entry.seconds);
        EXPECT_TRUE(text.startsWith(entry.starts)) << entry.seconds;
        EXPECT_EQ(warning, entry.warning) << entry.seconds;
    }
    // A path with no old size reads "new" and one with no new size reads "gone". Otherwise the
    // change is signed, using a true minus sign for a shrink.
    EXPECT_EQ(ChangesView::sizeText({"/h/a", std::nullopt, 2 * GB}), "new · 2 GB");
    EXPECT_EQ(ChangesView::sizeText({"/h/a", 3 * GB, std::nullopt}), "gone · 3 GB");
    EXPECT_EQ(ChangesView::sizeText({"/h/a", 3 * GB, 2 * GB}), "−1 GB");
    EXPECT_EQ(ChangesView::sizeText({"/h/a", 2 * GB, 3 * GB}), "+1 GB");
    EXPECT_EQ(ChangesView::symbol({"/h/a", 2 * GB, 3 * GB}), "arrow.up.right.circle.fill");
    // A bar never falls below 3 points wide, since 1 of 1000 on a 200-point track would be 0.2. A
    // largest size of 0 or none gives no bar at all.
    EXPECT_EQ(SizedItemRow::barWidth(1, 1000, 200), 3.0);
    EXPECT_EQ(SizedItemRow::barWidth(1000, 1000, 200), 200.0);
    EXPECT_FALSE(SizedItemRow::barWidth(5, 0, 200));
    EXPECT_FALSE(SizedItemRow::barWidth(5, std::nullopt, 200));
    // 0.057 reads "5%", so the fraction of a percent is cut off rather than rounded up.
    EXPECT_EQ(StatsStrip::cpuText(0.057), "5%");
    EXPECT_EQ(StatsStrip::memoryText(11LL << 30, 16LL << 30), "11/16 GB");
    EXPECT_EQ(StatsStrip::networkText(1'400'000, 999.9), "1.4M↓ 999↑");
    // With no measured size the second amount is shown as a lower bound, reading "or more".
    EXPECT_EQ(TrashCard::sizeLine(3 * GB, 0), "3 GB waiting to be freed");
    EXPECT_EQ(TrashCard::sizeLine(std::nullopt, 2 * GB), "2 GB or more waiting to be freed");
}

}  // namespace
}  // namespace korvane::test
