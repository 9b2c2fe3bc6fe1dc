/*
 * Checks how DiskStatus grades free space against a threshold, that it yields no status when a
 * figure is missing, and that a live reading matches df. It also checks AlertPolicy, which decides
 * whether a disk level is worth a notification given when the last one was sent.
 */
#include "index/disk_status.h"

#include <gtest/gtest.h>

#include <sstream>

#include "index/alert_policy.h"
#include "support/process.h"
#include "support/temp_tree.h"

namespace korvane {
namespace {

// Below half the threshold is critical, below the threshold is warning, and at or above it is ok.
// For example, 5,000,000,000 free against 10,000,000,000 is exactly half, so it is only a warning;
// against a threshold of 0 nothing is below, so 0 free is ok.
TEST(DiskStatus, LevelAgainstThreshold) {
    struct Case {
        std::int64_t free;
        std::int64_t threshold;
        DiskLevel level;
    };
    const Case cases[] = {
        {4'999'999'999, 10'000'000'000, DiskLevel::critical},
        {5'000'000'000, 10'000'000'000, DiskLevel::warning},
        {9'999'999'999, 10'000'000'000, DiskLevel::warning},
        {10'000'000'000, 10'000'000'000, DiskLevel::ok},
        {0, 1, DiskLevel::warning},  // half of 1 is 0, and 0 is not below 0
        {0, 0, DiskLevel::ok},
        {7, 3, DiskLevel::ok},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.free) + " free, threshold " + std::to_string(c.threshold));
        // The total stays at 500 GB in every case, so only free space and threshold pick the
        // level.
        EXPECT_EQ((DiskStatus{500'000'000'000, c.free}.level(c.threshold)), c.level);
    }
    // used() is total minus free: 500e9 − 120e9 = 380e9.
    EXPECT_EQ((DiskStatus{500'000'000'000, 120'000'000'000}.used()), 380'000'000'000);
}

TEST(DiskStatus, AMissingFigureGivesNoStatusRatherThanZeroFree) {
    EXPECT_EQ(DiskStatus::from(std::nullopt, 5), std::nullopt);
    EXPECT_EQ(DiskStatus::from(100, std::nullopt), std::nullopt);
    EXPECT_EQ(DiskStatus::from(100, 40), (DiskStatus{100, 40}));
    // A path that cannot be measured also gives no status instead of a zero reading.
    EXPECT_EQ(DiskStatus::read("/no/such/place/at/all"), std::nullopt);
}

TEST(DiskStatus, AgreesWithDf) {
    if (!test::hasProgram("df")) GTEST_SKIP() << "df is not installed";
    test::TempTree tree;
    const auto status = DiskStatus::read(tree.path());
    // -B1 makes df print plain byte counts, and the two columns come after one header line, which
    // is skipped below.
    const auto df = test::run({"df", "-B1", "--output=size,avail", tree.path()});
    ASSERT_EQ(df.status, 0) << df.output;
    ASSERT_TRUE(status.has_value());
    std::istringstream lines(df.output);
    std::string header;
    std::getline(lines, header);
    std::int64_t size = 0;
    std::int64_t available = 0;
    lines >> size >> available;
    // The total must match exactly; only free space may drift.
    EXPECT_EQ(status->total, size);
    // Other developers write to the same disk meanwhile: allow 256 MiB of drift.
    EXPECT_NEAR(static_cast<double>(status->free), static_cast<double>(available), 256.0 * 1024 * 1024);
    EXPECT_FALSE(DiskStatus::volumeName().empty());
}

// Without an earlier notification, a warning notifies at once. After one, 3599 seconds is too soon
// and 3600 is enough; a critical level does not bypass the wait.
TEST(AlertPolicy, NotifiesAtMostHourly) {
    const Date now = Date::fromReference(1'000'000);
    EXPECT_FALSE(AlertPolicy::shouldNotify(DiskLevel::ok, std::nullopt, now));
    EXPECT_TRUE(AlertPolicy::shouldNotify(DiskLevel::warning, std::nullopt, now));
    EXPECT_FALSE(AlertPolicy::shouldNotify(DiskLevel::warning, now.adding(-3599), now));
    EXPECT_TRUE(AlertPolicy::shouldNotify(DiskLevel::warning, now.adding(-3600), now));
    EXPECT_FALSE(AlertPolicy::shouldNotify(DiskLevel::critical, now.adding(-10), now));
    EXPECT_EQ(AlertPolicy::interval, 3600.0);
}

}  // namespace
}  // namespace korvane
