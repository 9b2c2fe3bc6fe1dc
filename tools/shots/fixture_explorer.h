#pragma once

// Explorer models over the fixture home, for the pictures of every page that reads the
// index. The index is made from the fixture's items with their made-up sizes (not a
// scan of the tiny files) and saved in the fixture's data folder; the process's change
// history is told that the home has been watched since before the index's event id, so a
// model accepts the saved index as current instead of scanning the real files. The
// main model's share (safe-to-clear bytes, folder changes since an earlier scan, the
// weekly free-space line, old downloads) is pushed as the tray app would.
//
//   ExplorerModel& model = FixtureExplorer::model();   // a new model with the index
//   model.setSection(ExplorerSection::oldFiles);

#include <QString>

#include <functional>
#include <memory>

namespace korvane {
class DiskIndex;
class ExplorerModel;
class Settings;
}  // namespace korvane

namespace korvane::shots {

class FixtureExplorer {
public:
    // A new model with the fixture's index applied and the main model's values pushed;
    // it lives until the application ends.
    static ExplorerModel& model();
    // A new model as model(), switched to a drive of that name (a folder standing in for
    // its mount point) whose folders and files carry names with "&", and indexed.
    static ExplorerModel& modelOnDrive(const QString& driveName);
    // A new model over the fixture home that has no index yet (nothing started).
    static ExplorerModel& modelWithoutIndex(const QString& home);
    static Settings& settings();
    static const QString& dataFolder();
    // The fixture's index, as saved.
    static std::shared_ptr<const DiskIndex> index();
    // Runs the event loop until `done` holds (at most 30 s).
    static bool waitFor(const std::function<bool()>& done, int milliseconds = 30'000);
};

}  // namespace korvane::shots
