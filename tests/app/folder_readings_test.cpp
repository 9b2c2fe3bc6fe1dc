// Each folder keeps the reading whose data was read last, in whatever order the
// measurements end.

#include "app/folder_readings.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace korvane {
namespace {

using Folders = std::map<std::string, std::int64_t>;

// One call to take: sizes by folder path, where nullopt marks a folder that is gone; readAt, the
// moment the data was read; and whole, true when the measurement covers every folder, so that
// folders it lacks are dropped if it is newer than what is held.
struct Measurement {
    FolderReadings::Sizes sizes;
    FolderReadings::Moment readAt;
    bool whole;
};

TEST(FolderReadingsTest, EachFolderKeepsItsNewestReading) {
    // The stored snapshot was read at 10.
    const Folders stored = {{"/h/a", 100}, {"/h/b", 200}};
    struct Case {
        const char* what;
        std::vector<Measurement> measured;  // in the order they end
        Folders expected;
    };
    // Worked case "two cleans, then an index read between them": /h/b cleaned at 40 beats the
    // whole read at 30, which says 200, so /h/b ends at 0. /h/a cleaned at 20 loses to the read at
    // 30, which also says 0.
    const std::vector<Case> cases = {
        {"nothing measured", {}, stored},
        {"a clean measured afterwards", {{{{"/h/a", 0}}, 20, false}}, {{"/h/a", 0}, {"/h/b", 200}}},
        {"a measurement that read before the snapshot", {{{{"/h/a", 0}}, 5, false}}, stored},
        {"a folder gone since", {{{{"/h/a", std::nullopt}}, 20, false}}, {{"/h/b", 200}}},
        {"a whole measurement lacks a folder", {{{{"/h/a", 100}}, 20, true}}, {{"/h/a", 100}}},
        {"a whole measurement of older data lacks a folder and has a new one",
         {{{{"/h/a", 100}, {"/h/c", 50}}, 5, true}},
         stored},
        {"a whole measurement finds a new folder",
         {{{{"/h/a", 100}, {"/h/b", 200}, {"/h/c", 50}}, 20, true}},
         {{"/h/a", 100}, {"/h/b", 200}, {"/h/c", 50}}},
        {"an index read before a clean ends after the clean's own measurement",
         {{{{"/h/a", 0}}, 30, false}, {{{"/h/a", 100}, {"/h/b", 250}}, 20, true}},
         {{"/h/a", 0}, {"/h/b", 250}}},
        {"the index read after the clean ends first",
         {{{{"/h/a", 0}, {"/h/b", 250}}, 40, true}, {{{"/h/a", 5}}, 30, false}},
         {{"/h/a", 0}, {"/h/b", 250}}},
        {"a folder removed stays gone for an older whole measurement",
         {{{{"/h/b", std::nullopt}}, 30, false}, {{{"/h/a", 100}, {"/h/b", 200}}, 20, true}},
         {{"/h/a", 100}}},
        {"two cleans, then an index read between them",
         {{{{"/h/a", 0}}, 20, false}, {{{"/h/b", 0}}, 40, false}, {{{"/h/a", 0}, {"/h/b", 200}}, 30, true}},
         {{"/h/a", 0}, {"/h/b", 0}}},
        {"readings of one moment: the last one ended counts",
         {{{{"/h/a", 1}}, 20, false}, {{{"/h/a", 2}}, 20, false}},
         {{"/h/a", 2}, {"/h/b", 200}}},
        {"a path written another way is the same folder",
         {{{{"/h//a/", 0}, {"/h/./b", 7}}, 20, false}},
         {{"/h/a", 0}, {"/h/b", 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh snapshot read at 10 for each case, so no case sees another's readings.
        FolderReadings readings(stored, 10);
        // Measurements are taken in the order they end, not in order of readAt. When two readAt
        // values are equal, the one taken last wins.
        for (const Measurement& m : c.measured) readings.take(m.sizes, m.readAt, m.whole);
        EXPECT_EQ(readings.folders(), c.expected);
    }
}

TEST(FolderReadingsTest, AFolderStoredUnderAnOlderSpellingCountsOnceAsWrittenToday) {
    // Both "/h//a" and "/h/a" name /h/a, and the expected value 2 is the one stored under the
    // plain spelling; "/h/b/" loses its trailing slash.
    const FolderReadings readings({{"/h//a", 1}, {"/h/a", 2}, {"/h/b/", 3}}, 10);
    EXPECT_EQ(readings.folders(), (Folders{{"/h/a", 2}, {"/h/b", 3}}));
}

TEST(FolderReadingsTest, ANewerSnapshotKeepsOnlyTheReadingsTakenAfterIt) {
    FolderReadings readings({{"/h/a", 100}, {"/h/b", 200}, {"/h/c", 300}}, 10);
    readings.take({{"/h/a", 0}}, 20, false);             // before the rescan read the disk
    readings.take({{"/h/b", 0}}, 40, false);             // after it
    readings.take({{"/h/c", std::nullopt}}, 45, false);  // removed after it
    readings.take({{"/h/d", 9}}, 50, false);             // appeared after it
    // Rebased at 30: /h/a's clean at 20 is older, so the snapshot's 150 stands. /h/b at 40 and
    // /h/d at 50 are kept, /h/c removed at 45 stays gone, and /h/e comes from the snapshot.
    readings.rebase({{"/h/a", 150}, {"/h/b", 250}, {"/h/c", 300}, {"/h/e", 1}}, 30);
    EXPECT_EQ(readings.folders(), (Folders{{"/h/a", 150}, {"/h/b", 0}, {"/h/d", 9}, {"/h/e", 1}}));

    // Later measurements compare with the snapshot's moment for the rest.
    readings.take({{"/h/a", 1}, {"/h/e", 2}}, 25, false);
    // Read at 25, before the rebased snapshot's 30, so neither /h/a nor /h/e changes.
    EXPECT_EQ(readings.folders(), (Folders{{"/h/a", 150}, {"/h/b", 0}, {"/h/d", 9}, {"/h/e", 1}}));
}

}  // namespace
}  // namespace korvane
