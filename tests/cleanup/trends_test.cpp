/*
 * Tests Trends and Insights: choosing a baseline snapshot, listing folder changes, forecasting
 * days of free space, totalling freed bytes by date, week, month and source, and writing the
 * weekly insight lines. Small helpers build Snapshot and CleanRecord values with fixed defaults.
 * Two tests draw seeded random series, write them as text into a TempTree, run a Python script
 * over that text and compare its answers with the C++ results series by series. Those tests are
 * skipped when python3 is absent. One test sets TZ for the process and restores the old value at
 * its end.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

#include "cleanup/insights.h"
#include "cleanup/trends.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

using test::TempTree;

// Seconds per day; dates below are offsets from the reference date in these units, so 6.5 * day is
// 561600 seconds.
constexpr double day = 86400;

// Builds a Snapshot `date` seconds after the reference date; folders default to empty and are
// moved in.
Snapshot snapshot(double date, std::int64_t free, std::map<std::string, std::int64_t> folders = {}) {
    return Snapshot{Date::fromReference(date), free, std::move(folders)};
}

// Runs a Python check of the test's own over a data file; the output is Python's answer.
std::string runPython(TempTree& tree, const std::string& script, const std::string& data,
                      const std::vector<std::string>& arguments = {}) {
    // The script receives the data path as sys.argv[1], and any extra arguments follow from
    // sys.argv[2].
    std::vector<std::string> argv = {"python3", tree.write("check.py", script), tree.write("data.txt", data)};
    argv.insert(argv.end(), arguments.begin(), arguments.end());
    const auto result = test::run(argv);
    // EXPECT records the failure without stopping; the empty output then yields no answers, which
    // the callers' size checks report.
    EXPECT_EQ(result.status, 0) << result.output;
    return result.status == 0 ? result.output : std::string();
}

// Random series for a check against Python, and the data text Python reads them from:
// `make(random, index, data)` builds series `index` and writes its lines to `data`.
template <typename Item, typename Make>
std::pair<std::vector<std::vector<Item>>, std::string> randomSeries(std::uint64_t seed, int count, Make make) {
    // A fixed seed gives the same series and data text on every run.
    std::mt19937_64 random(seed);
    std::ostringstream data;
    // Seventeen significant digits let each double written here be read back by Python as the same
    // value, so both sides work on identical inputs.
    data.precision(17);
    std::vector<std::vector<Item>> series;
    // `make` is called in index order with one shared engine, so each series' draws depend on
    // those of earlier series.
    for (int index = 0; index < count; ++index) series.push_back(make(random, index, data));
    return {std::move(series), data.str()};
}

// Python's lines "<series index> <answer>", in order.
std::vector<std::pair<std::size_t, std::string>> answersBySeries(const std::string& output) {
    std::vector<std::pair<std::size_t, std::string>> answers;
    std::istringstream lines(output);
    std::string line;
    // Each line is split after its first word: that word is read as the index, and the rest, minus
    // leading blanks, is kept whole, spaces included.
    while (std::getline(lines, line)) {
        std::istringstream words(line);
        std::size_t index = 0;
        std::string answer;
        words >> index;
        std::getline(words >> std::ws, answer);
        answers.emplace_back(index, answer);
    }
    return answers;
}

CleanRecord record(Date date, std::int64_t freed, bool trashed = false,
                   std::optional<CleanSource> source = CleanSource::cleanup) {
    // The name is always "r" and the last field is empty; only date, bytes, trash flag and source
    // vary.
    return CleanRecord{date, "r", freed, trashed, source, std::nullopt};
}

TEST(Trends, BaselineIsTheNewestSnapshotADayOlder) {
    // Newest is at 7 days; the 6.5-day snapshot is only half a day older, so the one at 3 days,
    // with free 2, is chosen.
    const std::vector<Snapshot> spread = {snapshot(0, 1), snapshot(3 * day, 2), snapshot(6.5 * day, 3),
                                          snapshot(7 * day, 4)};
    EXPECT_EQ(Trends::baseline(spread)->free, 2);
    // No snapshot is a day older than the newest, so the oldest one is used.
    const std::vector<Snapshot> hourly = {snapshot(0, 1), snapshot(3600, 2), snapshot(7200, 3)};
    EXPECT_EQ(Trends::baseline(hourly)->free, 1);
    // A gap of exactly 86400 seconds qualifies.
    const std::vector<Snapshot> exactlyADay = {snapshot(0, 1), snapshot(day, 2)};
    EXPECT_EQ(Trends::baseline(exactlyADay)->free, 1);
    // With fewer than two snapshots there is no baseline.
    EXPECT_FALSE(Trends::baseline({snapshot(0, 1)}).has_value());
    EXPECT_FALSE(Trends::baseline({}).has_value());
}

TEST(Trends, FolderChangesBetweenSnapshots) {
    // Against the 50 MB minimum, /short grows one byte too little and /still does not change, so
    // neither is listed.
    const Snapshot before =
        snapshot(0, 0, {{"/gone", 60'000'000}, {"/a", 170'000'000}, {"/exact", 0}, {"/short", 1}, {"/still", 5}});
    const Snapshot after = snapshot(
        day, 0,
        {{"/a", 100'000'000}, {"/b", 70'000'000}, {"/exact", 50'000'000}, {"/short", 50'000'000}, {"/still", 5}});
    const auto changes = Trends::changes(before, after, 50'000'000);
    // Sorted by size of change, largest first, with equal changes in path order; a missing side
    // counts as zero.
    const std::vector<FolderChange> expected = {
        {"/a", 170'000'000, 100'000'000},     // -70 MB: equal size to /b, path order first
        {"/b", std::nullopt, 70'000'000},     // appeared
        {"/gone", 60'000'000, std::nullopt},  // vanished
        {"/exact", 0, 50'000'000},            // exactly the minimum stays
    };
    EXPECT_EQ(changes, expected);
    // A vanished folder's delta is 0 minus its old size.
    EXPECT_EQ(changes[2].delta(), -60'000'000);
    // The optional fourth argument caps the list length; 0 gives none.
    EXPECT_EQ(Trends::changes(before, after, 50'000'000, 2).size(), 2u);
    EXPECT_TRUE(Trends::changes(before, after, 50'000'000, 0).empty());
}

TEST(Trends, ForecastEdgeCases) {
    const Date now = Date::fromReference(800'000'000);
    // Spreads `count` samples evenly from `firstAge` before now over `span` seconds, free falling
    // by `lossPerDay` to `lastFree` at the last one; count must be at least 2, as x divides by
    // count - 1.
    const auto line = [&](double firstAge, double span, int count, std::int64_t lastFree, double lossPerDay) {
        std::vector<FreeSample> samples;
        for (int i = 0; i < count; ++i) {
            const double x = span * i / (count - 1);
            const double free = static_cast<double>(lastFree) + lossPerDay * (span - x) / day;
            samples.push_back({now.adding(-firstAge + x), static_cast<std::int64_t>(free)});
        }
        return samples;
    };
    // 10 GB a day lost, 96 GB left: 9.6 days rounds to 10.
    EXPECT_EQ(Trends::forecastDays(line(5 * day, 4 * day, 9, 96'000'000'000, 10e9), now), 10);
    // Two samples exactly 172800 seconds apart meet the two-day minimum; 21e9 / 8e9 = 2.625 rounds
    // to 3.
    EXPECT_EQ(Trends::forecastDays(line(3 * day, 172'800, 2, 21'000'000'000, 8e9), now), 3);  // exactly two days
    // One second short of two days gives no forecast.
    EXPECT_FALSE(Trends::forecastDays(line(3 * day, 172'799, 2, 21'000'000'000, 8e9), now));
    EXPECT_FALSE(Trends::forecastDays(line(5 * day, 4 * day, 5, 5'000'000'000, 0), now));     // steady
    EXPECT_FALSE(Trends::forecastDays(line(5 * day, 4 * day, 5, 5'000'000'000, -1e9), now));  // rising
    // 1e6 / 10e9 is 0.0001 days, which rounds to 0 but is still a forecast.
    EXPECT_EQ(Trends::forecastDays(line(5 * day, 4 * day, 5, 1'000'000, 10e9), now), 0);
    EXPECT_FALSE(Trends::forecastDays({}, now));

    // Samples 31 days old are ignored even though they would make the span long enough.
    std::vector<FreeSample> stale = {{now.adding(-31 * day), 900}, {now.adding(-3600), 500}, {now, 400}};
    // After the 31-day-old sample is dropped, the other two span one hour, under the two-day
    // minimum.
    EXPECT_FALSE(Trends::forecastDays(stale, now));
    EXPECT_NEAR(Trends::sampleSpanDays(stale, now), 3600 / day, 1e-12);
    // A single sample spans zero days.
    EXPECT_EQ(Trends::sampleSpanDays({{now.adding(-day), 1}}, now), 0);
    EXPECT_EQ(Trends::sampleSpanDays({}, now), 0);
    // Exactly 30 days old still counts; samples after now count too.
    std::vector<FreeSample> window = {{now.adding(-30 * day), 1}, {now.adding(day), 0}};
    // The span runs from 30 days before now to 1 day after it: 31 days.
    EXPECT_EQ(Trends::sampleSpanDays(window, now), 31);
}

// The forecast against an independent least-squares fit (Python's statistics module) on
// irregular, noisy samples, some older than the 30-day window.
TEST(Trends, ForecastAgreesWithPythonLinearRegression) {
    if (!test::hasProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    TempTree tree;
    const Date now = Date::fromReference(790'000'000.75);
    const auto [series, data] = randomSeries<FreeSample>(20261214, 40, [&](auto& random, int s, auto& lines) {
        std::vector<FreeSample> samples;
        // Each series has 2 to 151 samples.
        const int count = 2 + static_cast<int>(random() % 150);
        // Losses can be negative, so rising series also test the refusals.
        const double loss = std::uniform_real_distribution<double>(-2e9, 12e9)(random);
        const double start = std::uniform_real_distribution<double>(1e10, 9e11)(random);
        // Starting ages up to 36 days put some samples outside the 30-day window.
        double age = std::uniform_real_distribution<double>(0, 36 * day)(random);
        // Each step makes the next sample 600 seconds to a full day newer; the loop stops once a
        // sample would be more than a day in the future.
        for (int i = 0; i < count && age > -day; ++i) {
            const double noise = std::normal_distribution<double>(0, 3e8)(random);
            // Free space is clamped at zero and truncated to whole bytes.
            const double free = std::max(0.0, start - loss * (40 * day - age) / day + noise);
            samples.push_back({now.adding(-age), static_cast<std::int64_t>(free)});
            // The truncated value is written, so Python fits exactly the numbers forecastDays
            // sees.
            lines << s << ' ' << samples.back().date.secondsSinceReference << ' ' << samples.back().free << '\n';
            age -= std::uniform_real_distribution<double>(600, 3 * 3600.0 * 8)(random);
        }
        return samples;
    });
    // The script keeps samples no more than 30 days before now, requires two days between its
    // first and last kept sample, fits free space against seconds since the first, and when the
    // slope is negative divides the last free value by the daily loss, rounding half up; a
    // StatisticsError counts as a zero slope.
    const std::string script = R"(import math, statistics, sys
now = float(sys.argv[2])
series = {}
for line in open(sys.argv[1]):
    s, date, free = line.split()
    series.setdefault(int(s), []).append((float(date), int(free)))
for s in sorted(series):
    recent = [(d, f) for d, f in series[s] if now - d <= 2592000]
    result = "none"
    if recent and recent[-1][0] - recent[0][0] >= 172800:
        x = [d - recent[0][0] for d, f in recent]
        y = [float(f) for d, f in recent]
        try:
            slope, _ = statistics.linear_regression(x, y)
        except statistics.StatisticsError:
            slope = 0
        if slope < 0:
            days = recent[-1][1] / (-slope * 86400)
            result = str(int(math.floor(days + 0.5)))
    print(s, result)
)";
    std::ostringstream nowText;
    nowText.precision(17);
    // Now goes to the script as sys.argv[2] at full precision.
    nowText << now.secondsSinceReference;
    const auto answers = answersBySeries(runPython(tree, script, data, {nowText.str()}));
    // Every series writes its first sample, since its starting age is never negative, so Python
    // prints one line per series.
    EXPECT_EQ(answers.size(), series.size());
    int forecasts = 0;
    for (const auto& [index, answer] : answers) {
        const auto days = Trends::forecastDays(series.at(index), now);
        EXPECT_EQ(days ? std::to_string(*days) : "none", answer) << "series " << index;
        forecasts += days ? 1 : 0;
    }
    // Without this, a seed producing only refusals would let the comparison pass on "none" alone.
    EXPECT_GT(forecasts, 5);  // the data exercises real forecasts, not only refusals
}

TEST(Trends, FreedAndInTrash) {
    const Date since = Date::fromReference(1000);
    // freed counts records at or after `since` that are not in the Trash, including those without
    // a source: 10 + 10000 + 0 = 10010, plus 100 from the earlier record with the distant past.
    const std::vector<CleanRecord> records = {
        record(since, 10),                    // exactly at since counts
        record(since.adding(-1), 100),        // before
        record(since.adding(5), 1000, true),  // still in the Trash
        record(since.adding(6), 10000, false, std::nullopt),
        record(since.adding(7), 0, false, CleanSource::scan),
    };
    EXPECT_EQ(Trends::freed(records, since), 10010);
    EXPECT_EQ(Trends::freed(records, Date::distantPast()), 10110);
    // inTrash sums trashed records regardless of date.
    EXPECT_EQ(Trends::inTrash(records), 1000);
    const std::vector<CleanRecord> huge = {record(since, INT64_MAX), record(since, INT64_MAX)};
    // Two INT64_MAX values stop at INT64_MAX instead of overflowing.
    EXPECT_EQ(Trends::freed(huge, since), INT64_MAX);  // a hand-edited file never wraps a total
}

TEST(Trends, WeeklyTotalsAndMonths) {
    const Calendar calendar{Calendar::Zone::utc, 2};    // weeks start on Monday
    const Date now = Date::fromUnix(1797224400);        // Monday 2026-12-14 05:00 UTC
    const Date thisWeek = Date::fromUnix(1797206400);   // Monday 00:00
    const Date firstWeek = Date::fromUnix(1792972800);  // Monday 2026-10-26, seven weeks earlier
    // The result always has the requested number of weeks, oldest first, ending with the week of
    // now; empty weeks hold no sources and a zero total.
    EXPECT_EQ(Trends::weeklyTotals({}, 8, now, calendar).size(), 8u);
    for (const auto& week : Trends::weeklyTotals({}, 8, now, calendar)) {
        EXPECT_TRUE(week.bySource.empty());
        EXPECT_EQ(week.total(), 0);
    }
    EXPECT_TRUE(Trends::weeklyTotals({}, 0, now, calendar).empty());

    // A record dated a second before this week falls into the previous week; one without a source
    // is filed as cleanup; trashed records and those outside the eight weeks are skipped.
    const std::vector<CleanRecord> records = {
        record(thisWeek, 5),                                            // at the week's start: this week
        record(thisWeek.adding(-1), 7, false, CleanSource::uninstall),  // the week before
        record(thisWeek.adding(-0.5), 11, true),                        // in the Trash: nowhere
        record(firstWeek, 13, false, std::nullopt),                     // oldest week, as a cleanup
        record(firstWeek.adding(-1), 17),                               // before the window
        record(thisWeek.adding(3600), 0, false, CleanSource::scan),
        record(now.adding(30 * day), 19),  // after the window
    };
    const auto weeks = Trends::weeklyTotals(records, 8, now, calendar);
    ASSERT_EQ(weeks.size(), 8u);
    EXPECT_EQ(weeks.front().start, firstWeek);
    EXPECT_EQ(weeks.back().start, thisWeek);
    EXPECT_EQ(weeks[0].bySource, (std::map<CleanSource, std::int64_t>{{CleanSource::cleanup, 13}}));
    EXPECT_EQ(weeks[6].bySource, (std::map<CleanSource, std::int64_t>{{CleanSource::uninstall, 7}}));
    // A zero-byte scan record still adds its source key, so the map holds scan at 0 while the
    // total stays 5.
    EXPECT_EQ(weeks[7].bySource,
              (std::map<CleanSource, std::int64_t>{{CleanSource::cleanup, 5}, {CleanSource::scan, 0}}));
    EXPECT_EQ(weeks[7].total(), 5);

    // December against November: the month's first moment counts in December, a second
    // earlier in November; a record dated later still counts this month.
    const Date december = Date::fromUnix(1796083200);
    const Date november = Date::fromUnix(1793491200);
    const std::vector<CleanRecord> months = {record(december, 1),
                                             record(december.adding(-1), 2),
                                             record(november, 4),
                                             record(november.adding(-1), 8),
                                             record(december.adding(60 * day), 16),
                                             record(december, 32, true)};
    // This month: 1 + 16 = 17, a later date still counting; last month: 2 + 4 = 6; the record
    // before November and the trashed 32 are left out.
    EXPECT_EQ(Trends::monthComparison(months, now, calendar), (MonthComparison{17, 6}));

    // Totals by source ignore dates but still skip the Trash: the trashed 11 is absent, and the
    // record without a source adds its 13 to cleanup.
    EXPECT_EQ(Trends::totalsBySource(records),
              (std::map<CleanSource, std::int64_t>{
                  {CleanSource::cleanup, 5 + 13 + 17 + 19}, {CleanSource::uninstall, 7}, {CleanSource::scan, 0}}));
    EXPECT_TRUE(Trends::totalsBySource({}).empty());
}

// Local weeks keep local midnight across the end of daylight-saving time.
TEST(Trends, WeeksFollowTheLocalCalendar) {
    // The old TZ is saved so the block at the end can restore or unset it; tzset makes each change
    // take effect.
    const char* saved = std::getenv("TZ");
    const std::string previous = saved ? saved : "";
    ::setenv("TZ", "Europe/Berlin", 1);
    ::tzset();
    const Calendar calendar{Calendar::Zone::local, 2};
    const auto weeks = Trends::weeklyTotals({}, 3, Date::fromUnix(1793790000), calendar);  // Wed 2026-11-04 12:00
    ASSERT_EQ(weeks.size(), 3u);
    EXPECT_EQ(weeks[0].start, Date::fromUnix(1792360800));  // Mon 2026-10-19 00:00 summer time
    // This start is 608400 seconds after the previous one, seven days plus the hour gained when
    // summer time ends; the next gap is exactly 604800.
    EXPECT_EQ(weeks[1].start, Date::fromUnix(1792969200));  // Mon 2026-10-26 00:00 winter time
    EXPECT_EQ(weeks[2].start, Date::fromUnix(1793574000));
    // A Sunday-first calendar starts the week a day earlier.
    const Calendar sundayFirst{Calendar::Zone::local, 1};
    // Sunday-first weeks start 86400 seconds before the Monday-first start of the same week.
    EXPECT_EQ(sundayFirst.startOfWeek(Date::fromUnix(1793790000)), Date::fromUnix(1793574000 - 86400));
    if (saved)
        ::setenv("TZ", previous.c_str(), 1);
    else
        ::unsetenv("TZ");
    ::tzset();
}

// Earlier versions stored some folders as "/home/u//Videos" or "/home/u/Music/": the
// folder meets itself under today's spelling, in What Changed and in the week's lines.
TEST(Trends, FoldersStoredUnderAnOlderSpellingMeetThemselves) {
    // Double slashes, trailing slashes and "." parts are folded, so Videos and Games match today's
    // unchanged sizes and give no change.
    const Snapshot stored = snapshot(0, 0,
                                     {{"/home/u//Videos", 3'000'000'000},
                                      {"/home/u/Music/", 1'000'000'000},
                                      {"/home/u/./Games/", 2'000'000'000},
                                      {"/home/u/../v/Films", 2'000'000'000}});
    const Snapshot today = snapshot(7 * day, 0,
                                    {{"/home/u/Videos", 3'000'000'000},
                                     {"/home/u/Music", 2'500'000'000},
                                     {"/home/u/Games", 2'000'000'000},
                                     {"/home/v/Films", 2'000'000'000}});
    // A path with ".." is left as written: which folder it names depends on the links on the way.
    const std::vector<FolderChange> expected = {
        {"/home/u/../v/Films", 2'000'000'000, std::nullopt},
        {"/home/v/Films", std::nullopt, 2'000'000'000},
        {"/home/u/Music", 1'000'000'000, 2'500'000'000},
    };
    EXPECT_EQ(Trends::changes(stored, today, 50'000'000), expected);
    // Where one snapshot holds both spellings of a folder, today's counts.
    const Snapshot both = snapshot(7 * day, 0, {{"/home/u//Videos", 1}, {"/home/u/Videos", 3'000'000'000}});
    // The spelling already in today's form wins, so 3 GB against 3 GB gives no change even at a
    // 1-byte minimum.
    EXPECT_TRUE(Trends::changes(snapshot(0, 0, {{"/home/u/Videos", 3'000'000'000}}), both, 1).empty());

    // The vanished ".." path gives no line, a path under home is written with "~", and equal free
    // space gives no free-space line.
    const std::vector<Insight> lines = Insights::weekly({stored, today}, Date::now(), 1'000'000'000, "/home/u");
    const std::vector<Insight> week = {
        {"A new 2 GB folder appeared: /home/v/Films", "/home/v/Films", 2'000'000'000},
        {"~/Music grew 1.5 GB this week", "/home/u/Music", 1'500'000'000},
    };
    EXPECT_EQ(lines, week);
}

TEST(Insights, WeeklyLinesAndTheirTexts) {
    const std::string home = "/home/u";
    // One snapshot, or none, yields no lines.
    EXPECT_TRUE(Insights::weekly({snapshot(0, 5)}, Date::now(), 1'000'000'000, home).empty());
    EXPECT_TRUE(Insights::weekly({}, Date::now(), 1'000'000'000, home).empty());

    const std::vector<Snapshot> week = {
        snapshot(0, 50'000'000'000, {{"/home/u/Movies", 1'000'000'000}, {"/home/u/src", 9'000'000'000}}),
        snapshot(1 * day, 1, {}),  // too recent to be the base
        snapshot(6.5 * day, 48'000'000'000,
                 {{"/home/u/Movies", 3'500'000'000},
                  {"/home/u/models", 1'000'000'000},
                  {"/home/u/small", 999'999'999},
                  {"/srv/data", 2'500'000'000},
                  {"/home/u/src", 4'000'000'000}}),
    };
    const auto lines = Insights::weekly(week, Date::now(), 1'000'000'000, home);
    // Equal sizes keep path order; the shrunk folder and the one a byte short give no line.
    const std::vector<Insight> expected = {
        {"~/Movies grew 2.5 GB this week", "/home/u/Movies", 2'500'000'000},
        {"A new 2.5 GB folder appeared: /srv/data", "/srv/data", 2'500'000'000},
        {"A new 1 GB folder appeared: ~/models", "/home/u/models", 1'000'000'000},
        {"2 GB less free space than a week ago", std::nullopt, 2'000'000'000},
    };
    EXPECT_EQ(lines, expected);

    // With two snapshots a day apart the older is the base; a 3.4e9 gain is written as 3 GB.
    const std::vector<Snapshot> gained = {snapshot(0, 1'000'000'000), snapshot(day, 4'400'000'000)};
    EXPECT_EQ(Insights::weekly(gained, Date::now(), 1'000'000'000, home),
              (std::vector<Insight>{{"3 GB more free space than 1 day ago", std::nullopt, 3'400'000'000}}));
    const std::vector<Snapshot> same = {snapshot(0, 7), snapshot(day, 7)};
    // A zero minimum lets a zero change through, worded as "more".
    EXPECT_EQ(Insights::weekly(same, Date::now(), 0, home),
              (std::vector<Insight>{{"0 MB more free space than 1 day ago", std::nullopt, 0}}));
    // A newest snapshot dated before its base yields nothing.
    const std::vector<Snapshot> backwards = {snapshot(day, 7), snapshot(0, 7'000'000'000)};
    EXPECT_TRUE(Insights::weekly(backwards, Date::now(), 0, home).empty());
}

// The free-space line names how old its base really is: 31 minutes of history never
// reads as "a week ago".
TEST(Insights, FreeSpaceLineNamesTheBaseAge) {
    struct Case {
        double baseAge;  // seconds before the newest snapshot
        const char* expected;
    };
    // 20e9 - 9e9 = 11e9 in every case; only the age wording changes, from minutes and hours up to
    // "3 weeks" for 22 days, while 6 and 7.9 days both read "a week ago".
    const std::vector<Case> cases = {
        {31 * 60, "11 GB less free space than 31 minutes ago"}, {5 * 3600, "11 GB less free space than 5 hours ago"},
        {3 * day, "11 GB less free space than 3 days ago"},     {6 * day, "11 GB less free space than a week ago"},
        {7.9 * day, "11 GB less free space than a week ago"},   {22 * day, "11 GB less free space than 3 weeks ago"},
    };
    for (const auto& entry : cases) {
        const std::vector<Snapshot> snapshots = {snapshot(0, 20'000'000'000), snapshot(entry.baseAge, 9'000'000'000)};
        const auto lines = Insights::weekly(snapshots, Date::now(), 1'000'000'000, "/home/u");
        ASSERT_EQ(lines.size(), 1u) << entry.baseAge;
        EXPECT_EQ(lines[0].text, entry.expected);
    }
}

// The choice of base snapshot and of the lines against an independent computation on
// random weeks of snapshots.
TEST(Insights, AgreeWithPythonOnRandomSnapshots) {
    if (!test::hasProgram("python3")) GTEST_SKIP() << "python3 is not installed";
    TempTree tree;
    const auto [series, data] = randomSeries<Snapshot>(7, 30, [](auto& random, int s, auto& lines) {
        std::vector<Snapshot> snapshots;
        double date = 0;
        // Each series has 1 to 12 snapshots, at most three days apart and possibly at the same
        // date.
        const int count = 1 + static_cast<int>(random() % 12);
        for (int i = 0; i < count; ++i) {
            Snapshot taken{Date::fromReference(date), static_cast<std::int64_t>(random() % 80'000'000'000), {}};
            for (int f = 0; f < 8; ++f)
                if (random() % 3 != 0)
                    taken.folders["/home/u/f" + std::to_string(f)] =
                        static_cast<std::int64_t>(random() % 6) * 700'000'000 + static_cast<std::int64_t>(random() % 2);
            lines << s << ' ' << date << ' ' << taken.free;
            for (const auto& [path, bytes] : taken.folders) lines << ' ' << path << '=' << bytes;
            lines << '\n';
            snapshots.push_back(taken);
            date += std::uniform_real_distribution<double>(0, 3 * day)(random);
        }
        return snapshots;
    });
    // The script picks the newest snapshot at least six days (518400 s) older, else the oldest if
    // there are two; lists grown or new folders of at least the minimum, largest first with ties
    // in path order; then appends the free-space change when its absolute size reaches the
    // minimum.
    const std::string script = R"(import sys
minimum = 1000000000
series = {}
for line in open(sys.argv[1]):
    parts = line.split()
    folders = dict((p.split('=')[0], int(p.split('=')[1])) for p in parts[3:])
    series.setdefault(int(parts[0]), []).append((float(parts[1]), int(parts[2]), folders))
for s in sorted(series):
    snaps = series[s]
    latest = snaps[-1]
    base = next((x for x in reversed(snaps) if latest[0] - x[0] >= 518400), None)
    if base is None and len(snaps) >= 2:
        base = snaps[0]
    out = []
    if base is not None and base[0] < latest[0]:
        lines = []
        for path in sorted(latest[2]):
            size = latest[2][path]
            if path in base[2]:
                if size - base[2][path] >= minimum:
                    lines.append(("grew", path, size - base[2][path]))
            elif size >= minimum:
                lines.append(("new", path, size))
        lines.sort(key=lambda line: -line[2])
        out = ["%s:%s:%d" % line for line in lines]
        lost = base[1] - latest[1]
        if abs(lost) >= minimum:
            out.append("less:-:%d" % lost if lost >= 1 else "more:-:%d" % -lost)
    print(s, " ".join(out) or "-")
)";
    const auto answers = answersBySeries(runPython(tree, script, data));
    for (const auto& [index, expected] : answers) {
        std::string actual;
        // Each Insight is turned back into the script's "kind:path:bytes" form by the phrase in
        // its text, with "new" as the default and "-" for a line without a path.
        for (const auto& insight : Insights::weekly(series.at(index), Date::now(), 1'000'000'000, "/home/u")) {
            std::string kind = "new";
            if (insight.text.find(" grew ") != std::string::npos) kind = "grew";
            if (insight.text.find(" less free space than ") != std::string::npos) kind = "less";
            if (insight.text.find(" more free space than ") != std::string::npos) kind = "more";
            actual += (actual.empty() ? "" : " ") + kind + ":" + insight.path.value_or("-") + ":" +
                      std::to_string(insight.bytes);
        }
        EXPECT_EQ(actual.empty() ? "-" : actual, expected) << "series " << index;
    }
    // Every series has at least one snapshot, so Python prints all 30.
    EXPECT_EQ(answers.size(), 30u);
}

}  // namespace
}  // namespace korvane
