/*
 * Builds one process-wide fixture (a temporary data folder, a settings file in it and a disk index
 * made from FixtureHome's items) and hands out ExplorerModels over it. makeIndex turns the item
 * list into a FolderStore, a FileTable of file rows and a list of large files per folder. The
 * Fixture constructor opens change-history coverage of the home before the index is first saved,
 * and model() saves it again under the current event id before each new model. model() then waits
 * until the model has loaded the index and filled its lists, and pushes the tray app's values.
 * Every model is kept until shutdown, when a post routine deletes them.
 */
#include "fixture_explorer.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>

#include <chrono>
#include <map>

#include "app/settings.h"
#include "cleanup/trends.h"
#include "explorer/explorer_model.h"
#include "explorer/scan_scope.h"
#include "fixture_home.h"
#include "index/change_history.h"
#include "index/disk_index.h"
#include "index/file_entry.h"
#include "ui/run_until.h"

namespace korvane::shots {

namespace {

constexpr std::int64_t MB = 1'000'000;
constexpr std::int64_t GB = 1'000'000'000;

Date fixtureDate() {
    // 1 March 2024, noon UTC: the times of every fixture file.
    return Date::fromUnix(1'709'294'400);
}

// The fixture's items as an index: every folder item with its made-up total (the bytes
// its files do not account for counted as its own), every file item as a row.
std::shared_ptr<DiskIndex> makeIndex(const FixtureHome& home, const std::vector<std::string>& skipped,
                                     std::uint64_t eventID) {
    const std::string root = DiskIndex::normalize(home.path().toStdString());
    FolderStore folders;
    // Maps a folder's path relative to the home to its FolderStore slot; the home is seeded as the
    // empty path at slot 0, so folderOf never adds it and its recursion stops there.
    std::map<std::string, std::int32_t> slotOf{{"", 0}};
    // The made-up size of each folder item, keyed by slot; it is applied only after every file row
    // is in.
    std::map<std::int32_t, std::int64_t> madeUp;
    // File entries grouped by the slot of the folder holding them; the map keeps the slots in
    // ascending order.
    std::map<std::int32_t, std::vector<FileEntry>> files;
    // Matches a skipped path itself or anything below it; the "/" suffix keeps a skip of
    // "Projects/web" from matching "Projects/webshop".
    auto isSkipped = [&](const std::string& relative) {
        for (const std::string& skip : skipped) {
            if (relative == skip || relative.starts_with(skip + "/")) return true;
        }
        return false;
    };
    // A std::function so the lambda can call itself: a folder's ancestors are added before it, so
    // a parent slot always exists when a child is added. A first call with "a/b" adds "a" under
    // slot 0, then "b" under "a".
    std::function<std::int32_t(const std::string&)> folderOf = [&](const std::string& relative) {
        const auto found = slotOf.find(relative);
        if (found != slotOf.end()) return found->second;
        const auto slash = relative.find_last_of('/');
        const std::int32_t parent = folderOf(slash == std::string::npos ? "" : relative.substr(0, slash));
        const std::int32_t slot =
            folders.add(slash == std::string::npos ? relative : relative.substr(slash + 1), parent);
        slotOf.emplace(relative, slot);
        return slot;
    };
    // Every file gets the same day, the one of fixtureDate().
    const std::int32_t day = FileEntry::day(fixtureDate());
    for (const FixtureHome::Item& item : home.items()) {
        const std::string relative = item.relative.toStdString();
        if (isSkipped(relative)) continue;
        if (item.isFolder) {
            madeUp[folderOf(relative)] = item.bytes;
            continue;
        }
        const auto slash = relative.find_last_of('/');
        const std::int32_t folder = folderOf(slash == std::string::npos ? "" : relative.substr(0, slash));
        // The name is the part after the last slash, or the whole path for a file directly in the
        // home; the made-up size fills both size fields.
        files[folder].push_back(
            {relative.substr(slash == std::string::npos ? 0 : slash + 1), item.bytes, item.bytes, day});
    }
    auto table = std::make_shared<FileTable>();
    std::unordered_map<std::int32_t, std::vector<IndexedFile>> large;
    const std::int64_t minFileSize = ExplorerModel::largeFileMinSize;
    // Each slot, even one without files, gets one contiguous range of rows, appended in slot
    // order; its own size starts as the sum of its files.
    for (std::int32_t slot = 0; slot < folders.slotCount(); ++slot) {
        const auto found = files.find(slot);
        const std::vector<FileEntry> entries = found == files.end() ? std::vector<FileEntry>{} : found->second;
        const FileTable::Rows rows = table->append(entries);
        folders.rowStart[static_cast<std::size_t>(slot)] = rows.lower;
        folders.rowCount[static_cast<std::size_t>(slot)] = rows.upper - rows.lower;
        std::int64_t own = 0;
        for (const FileEntry& entry : entries) {
            own += entry.size;
        }
        folders.own[static_cast<std::size_t>(slot)] = own;
    }
    // A folder's made-up size beyond what is listed below it is its own.
    folders.recomputeTotals();
    // Slots come in ascending order and totals are recomputed after each, so the next folder's gap
    // is measured against sizes already added. Only a positive gap counts: Videos (31 GB, one 4.2
    // GB file) gains 26.8 GB of its own, while Downloads (7610 MB made-up, about 10162 MB of
    // files) gains nothing.
    for (const auto& [slot, bytes] : madeUp) {
        const std::int64_t missing = bytes - folders.total[static_cast<std::size_t>(slot)];
        if (missing > 0) folders.own[static_cast<std::size_t>(slot)] += missing;
        folders.recomputeTotals();
    }
    // A folder's absolute path is found by scanning slotOf for its slot; the empty relative path
    // stands for the root.
    for (const auto& [slot, entries] : files) {
        std::string folderPath;
        for (const auto& [relative, at] : slotOf) {
            if (at == slot) folderPath = relative.empty() ? root : root + "/" + relative;
        }
        for (const FileEntry& entry : entries) {
            // Only files of at least the model's large-file minimum go into the large-file list,
            // each with fixtureDate() for both of its dates.
            if (entry.size < minFileSize) continue;
            large[slot].push_back({folderPath + "/" + entry.name, entry.size, fixtureDate(), fixtureDate()});
        }
    }
    return std::make_shared<DiskIndex>(root, eventID, minFileSize, skipped, std::move(folders), std::move(large),
                                       table);
}

// Process-wide state shared by every model: the data folder (deleted with its QTemporaryDir), the
// settings file inside it and the index saved there.
struct Fixture {
    QTemporaryDir data{QDir::tempPath() + QStringLiteral("/korvane-shots-data-XXXXXX")};
    QString dataPath;
    std::unique_ptr<Settings> settings;
    std::shared_ptr<DiskIndex> index;

    // Saves the index as current from now on: what the watchers of earlier models saw
    // (the fixture's times being set back) lies before its event id.
    void save() {
        index->eventID = ChangeHistory::shared().currentEventID();
        // The file lies in the fixture's data folder at the path ScanScope::home() gives, which
        // models over that folder read.
        index->save(ScanScope::home().indexFile(dataPath.toStdString()));
    }

    Fixture() {
        const FixtureHome& home = FixtureHome::shared();
        dataPath = data.path();
        settings = std::make_unique<Settings>(dataPath + QStringLiteral("/Korvane.conf"));
        settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
        const std::string root = DiskIndex::normalize(home.path().toStdString());
        // From here on the home counts as watched, so the saved index needs no catching up.
        ChangeHistory& history = ChangeHistory::shared();
        const ChangeHistory::Token token = history.open(root, [](std::chrono::milliseconds) { return true; });
        history.startCoverage(token);
        // The skipped list is sorted before makeIndex stores it in the index.
        std::vector<std::string> skipped = ScanScope::home().skippedWith(false);
        std::sort(skipped.begin(), skipped.end());
        // save() then sets the event id from the change history before writing.
        index = makeIndex(home, skipped, 0);
        save();
    }
};

// A function-local static, so the fixture is built on first use and lives until the program ends.
Fixture& fixture() {
    static Fixture shared;
    return shared;
}

ExplorerModel& newModel(const std::string& home, const QString& dataFolder) {
    ExplorerModel::Environment env;
    env.home = home;
    env.dataFolder = dataFolder.toStdString();
    env.settings = fixture().settings.get();
    // Full disk access is always granted, choosing an archive folder always returns no folder, and
    // the clock is the real time.
    env.fullDiskAccess = [] { return true; };
    env.chooseArchiveFolder = [](const QString&) { return std::optional<std::string>(); };
    env.clock = [] { return Date::now(); };
    // The models go before the application takes its thread pool down.
    static std::vector<ExplorerModel*> made;
    // The post routine is registered once, on the first model; every later model joins the same
    // list.
    if (made.empty()) {
        qAddPostRoutine([] {
            for (ExplorerModel* model : made) delete model;
            made.clear();
        });
    }
    made.push_back(new ExplorerModel(env));
    return *made.back();
}

}  // namespace

bool FixtureExplorer::waitFor(const std::function<bool()>& done, int milliseconds) {
    return runUntil(done, milliseconds);
}

Settings& FixtureExplorer::settings() {
    return *fixture().settings;
}

const QString& FixtureExplorer::dataFolder() {
    return fixture().dataPath;
}

std::shared_ptr<const DiskIndex> FixtureExplorer::index() {
    return fixture().index;
}

ExplorerModel& FixtureExplorer::modelWithoutIndex(const QString& home) {
    // Called to make sure the fixture (and with it the home's change-history coverage) exists
    // before the model is made.
    fixture();
    // Its own data folder, so its scan never replaces the fixture's saved index.
    auto* data = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/korvane-shots-data-XXXXXX"));
    // The temporary folder, and with it the model's data, is removed when the application object
    // is destroyed.
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [data] { delete data; });
    return newModel(home.toStdString(), data->path());
}

ExplorerModel& FixtureExplorer::model() {
    const FixtureHome& home = FixtureHome::shared();
    fixture();
    // Reading files, as a duplicate search does, moves access times, so they are reset before each
    // model and the index is saved again after that.
    home.resetTimes();
    fixture().save();
    ExplorerModel& model = newModel(home.path().toStdString(), fixture().dataPath);
    bool loaded = false;
    // The model reports through this callback; the wait goes on until the index is applied,
    // indexing is over and the three lists it derives are non-empty.
    model.buildIndexIfNeeded([&loaded] { loaded = true; });
    waitFor([&] {
        return loaded && model.index() && !model.isIndexing() && !model.biggestFiles().empty() &&
               !model.kindTotals().empty() && !model.oldFiles().empty();
    });
    const std::string root = home.path().toStdString();
    // 8,380,000,000 bytes.
    model.setSafeToClear(8 * GB + 380 * MB);
    // The third value of each entry equals that folder's made-up size in FixtureHome, for example
    // 31 GB for Videos.
    model.setRecentChanges({
        {root + "/Videos", 26 * GB + 800 * MB, 31 * GB},
        {root + "/Downloads", 3 * GB + 100 * MB, 7 * GB + 610 * MB},
        {root + "/.cache/npm", 2 * GB + 900 * MB, 1 * GB + 240 * MB},
        {root + "/Projects/webshop/node_modules", 640 * MB, 912 * MB},
        {root + "/Pictures", 12 * GB + 80 * MB, 12 * GB + 300 * MB},
    });
    // Six days before now, in seconds.
    model.setChangesSince(Date::now().adding(-6 * 86400));
    model.setWeekInsights({{"Free space went down by 5.2 GB this week", std::nullopt, 5'200'000'000}});
    // The download matches the fixture's zoom_amd64.deb, and its 182 MB is that item's made-up
    // size.
    PickRow download;
    download.url = FixtureHome::shared().file(QStringLiteral("Downloads/zoom_amd64.deb")).toStdString();
    download.title = "zoom_amd64.deb";
    download.detail = "added 9 months ago";
    download.bytes = 182 * MB;
    download.isSelected = false;
    model.setOldDownloads({download});
    return model;
}

ExplorerModel& FixtureExplorer::modelOnDrive(const QString& driveName) {
    ExplorerModel& model = FixtureExplorer::model();
    auto* drives = new QTemporaryDir(QDir::tempPath() + QStringLiteral("/korvane-shots-drives-XXXXXX"));
    QObject::connect(QCoreApplication::instance(), &QObject::destroyed, [drives] { delete drives; });
    const QString root = drives->path() + QLatin1Char('/') + driveName;
    // Real files of a few megabytes each, whose names use "&" in folder and file names.
    const std::pair<const char*, std::int64_t> files[] = {
        {"R&D/Plans & Costs.bin", 6 * MB},     {"R&D/Q&A.txt", 40'000},
        {"Film & TV/Tom & Jerry.mkv", 4 * MB}, {"Film & TV/Trailers/Coming soon.mp4", 2 * MB},
        {"Rock & Roll/Live.flac", 3 * MB},     {"Backups/photos & notes.tar", 5 * MB},
    };
    for (const auto& [relative, bytes] : files) {
        const QString path = root + QLatin1Char('/') + QString::fromUtf8(relative);
        QDir().mkpath(QFileInfo(path).absolutePath());
        QFile out(path);
        // Written, not sparse: the index counts the blocks a file takes.
        if (out.open(QIODevice::WriteOnly)) out.write(QByteArray(static_cast<qsizetype>(bytes), 'x'));
    }
    bool switched = false;
    // The scope switch reports through the callback; the wait lasts until the new index is in and
    // the biggest-file list is non-empty.
    model.setScope(ScanScope::volume(root.toStdString()), [&switched] { switched = true; });
    waitFor([&] { return switched && model.index() && !model.isIndexing() && !model.biggestFiles().empty(); });
    return model;
}

}  // namespace korvane::shots
