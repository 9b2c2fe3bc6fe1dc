// Pictures of the space map: the page in each of its seven modes, a hovered and a
// selected tile, colouring by type, the list with a selection, the inspector of a file
// and a folder, names with "&", and the page without its inspector.
//
// The page needs an explorer model with an index, so these pictures use a home of their
// own: a tree of folders and files whose blocks are reserved (not written), with
// modification times spread over three years for the age map, indexed by a real scan.

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <ctime>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>

#include "app/settings.h"
#include "explorer/explorer_model.h"
#include "shot_registry.h"
#include "spacemap/bubble_chart.h"
#include "spacemap/inspector_view.h"
#include "spacemap/space_map_page.h"
#include "spacemap/treemap_view.h"
#include "ui/run_until.h"

namespace {

using namespace korvane;
using korvane::shots::ShotRegistrar;

// These are decimal multiples: 4'200 * KB is 4'200'000 bytes.
constexpr std::int64_t KB = 1'000;
constexpr std::int64_t MB = 1'000'000;
// This is seconds in a day, as a double so that daysOld * day in reserve stays in floating point
// until it becomes a time_t.
constexpr double day = 86'400;

// Each entry holds a path below the fixture's home, its size in bytes, and how many days before
// now its times are set to.
struct FixtureFile {
    const char* relative;
    std::int64_t bytes;
    double daysOld;
};

// Sizes are a thousandth of a real home's, so the pictures read in megabytes.
const FixtureFile fixtureFiles[] = {
    {"Videos/Family reunion.mp4", 4'200 * KB, 400},
    {"Videos/Wedding/ceremony.mov", 6'100 * KB, 800},
    {"Videos/Wedding/party.mov", 3'900 * KB, 800},
    {"Videos/Screen recordings/demo.webm", 1'400 * KB, 20},
    {"Videos/Screen recordings/bug-report.webm", 1'100 * KB, 12},
    {"Videos/Drone/coast.mp4", 5'300 * KB, 250},
    {"Videos/Drone/harbour.mp4", 2'600 * KB, 250},
    {"Pictures/Holiday 2023/IMG_2041.jpg", 2'100 * KB, 300},
    {"Pictures/Holiday 2023/IMG_2042.jpg", 1'900 * KB, 300},
    {"Pictures/Holiday 2023/IMG_2043.jpg", 1'700 * KB, 300},
    {"Pictures/Scans/album-1.tiff", 2'400 * KB, 1200},
    {"Pictures/Scans/album-2.tiff", 2'200 * KB, 1200},
    {"Pictures/Wallpapers/aurora.png", 1'300 * KB, 90},
    {"Music/Live at the Harbour.flac", 3'100 * KB, 700},
    {"Music/Albums/Blue Hour.flac", 2'300 * KB, 1000},
    {"Music/Albums/Night Train.flac", 1'800 * KB, 1000},
    {"Music/Podcasts/episode-112.mp3", 1'200 * KB, 8},
    {"Downloads/ubuntu-24.04-desktop-amd64.iso", 5'780 * KB, 150},
    {"Downloads/zoom_amd64.deb", 1'820 * KB, 270},
    {"Downloads/dataset.zip", 2'900 * KB, 40},
    {"Projects/webshop/node_modules/react/index.js", 1'600 * KB, 5},
    {"Projects/webshop/node_modules/typescript/lib.js", 2'400 * KB, 5},
    {"Projects/webshop/dist/bundle.js", 1'100 * KB, 3},
    {"Projects/engine/build/engine.o", 2'700 * KB, 2},
    {"Projects/engine/src/main.cpp", 1'050 * KB, 1},
    {".cache/npm/_cacache.bin", 1'240 * KB, 15},
    {".cache/pip/wheels.bin", 1'080 * KB, 60},
    {".cache/thumbnails/large.bin", 1'010 * KB, 30},
    {"Documents/Annual report 2023.pdf", 1'840 * KB, 200},
    {"Documents/Budget.xlsx", 1'020 * KB, 35},
    {"Documents/R&D/Plans & Costs.docx", 1'150 * KB, 600},
    {"Documents/R&D/Q&A.txt", 1'050 * KB, 600},
    {"VirtualBox VMs/debian.vdi", 7'400 * KB, 500},
};

// Reserves a file's blocks without writing them and dates it.
void reserve(const std::string& path, std::int64_t bytes, double daysOld) {
    // Parents are created first because open with O_CREAT makes no folders.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    // O_TRUNC empties a file left from an earlier run, so fallocate reserves exactly `bytes`
    // starting from zero.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A file that cannot be opened is skipped without a word, and the pictures simply lack it.
    if (fd < 0) return;
    // posix_fallocate returns an error number instead of setting errno, so any non-zero result
    // means nothing was reserved and the bytes are written instead.
    if (::posix_fallocate(fd, 0, bytes) != 0) {
        // Without fallocate: write the bytes.
        const std::string block(64 * 1024, 'x');
        // The loop writes whole 64 KiB blocks, so a file can end up to one block longer than
        // asked. For example, 1'050'000 bytes takes 17 blocks, which is 1'114'112 bytes. A failed
        // write stops the loop.
        for (std::int64_t written = 0; written < bytes; written += static_cast<std::int64_t>(block.size())) {
            if (::write(fd, block.data(), block.size()) < 0) break;
        }
    }
    ::close(fd);
    // Example: daysOld 400 gives now minus 34'560'000 seconds.
    const double when = static_cast<double>(std::time(nullptr)) - daysOld * day;
    timespec times[2];
    // The fraction of a second is dropped, and the access and modification times get the same
    // value.
    times[0].tv_sec = static_cast<std::time_t>(when);
    times[0].tv_nsec = 0;
    times[1] = times[0];
    ::utimensat(AT_FDCWD, path.c_str(), times, AT_SYMLINK_NOFOLLOW);
}

// These are declared ahead because the constructor's post routine reaches the shared fixture
// through fixture(), which is defined after the struct.
struct SpaceFixture;
SpaceFixture& fixture();

// One made-up home is shared by every picture in this file. The constructor lays out the files,
// writes a settings file into the temporary folder, and waits for the model's index before any
// page is built.
struct SpaceFixture {
    // QTemporaryDir replaces XXXXXX with a unique suffix and removes the folder and everything
    // below it when the fixture is destroyed.
    QTemporaryDir folder{QDir::tempPath() + QStringLiteral("/korvane-shots-space-XXXXXX")};
    std::string home;
    std::unique_ptr<Settings> settings;
    std::unique_ptr<ExplorerModel> model;

    SpaceFixture() {
        // The home is a subfolder, so the settings file and the data folder lie beside it, outside
        // the home.
        home = folder.path().toStdString() + "/alex";
        for (const FixtureFile& file : fixtureFiles) reserve(home + "/" + file.relative, file.bytes, file.daysOld);
        settings = std::make_unique<Settings>(folder.path() + QStringLiteral("/Korvane.conf"));
        settings->setValue(QStringLiteral("backgroundUpdateInterval"), 0);
        ExplorerModel::Environment env;
        env.home = home;
        env.dataFolder = folder.path().toStdString() + "/data";
        env.settings = settings.get();
        // The environment answers the model without a real desktop: access is always granted, the
        // window is never on screen, and choosing an archive folder yields none.
        env.fullDiskAccess = [] { return true; };
        env.windowOnScreen = [] { return false; };
        env.chooseArchiveFolder = [](const QString&) { return std::optional<std::string>(); };
        model = std::make_unique<ExplorerModel>(env);
        // The callback only raises this flag, so the wait below also checks for an index and a map
        // path before the pictures start.
        bool loaded = false;
        model->buildIndexIfNeeded([&loaded] { loaded = true; });
        runUntil([&] { return loaded && model->index() && !model->mapPath().empty(); }, 30'000);
        // The model outlives every picture, but goes while the application's thread pool is
        // still there.
        qAddPostRoutine([] { fixture().model.reset(); });
    }
};

// This is a function-local static, built on the first picture that needs it rather than at
// start-up, when the registrars run.
SpaceFixture& fixture() {
    static SpaceFixture shared;
    return shared;
}

// This holds what one picture varies. The defaults give the treemap of the home, not coloured by
// type, with the inspector shown.
struct PageSetup {
    SpaceMode mode = SpaceMode::treemap;
    bool colorByType = false;
    bool inspector = true;
    std::string folder;  // below the home; "" is the home
    // This runs on the page after its first data has arrived and before the wait for the
    // inspector, so a hover or selection it makes can show in the inspector.
    std::function<void(SpaceMapPage&)> then;
};

QWidget* spacePage(const PageSetup& setup) {
    SpaceFixture& f = fixture();
    // Example: the folder "Documents/R&D" gives <home>/Documents/R&D.
    const std::string folder = setup.folder.empty() ? f.home : f.home + "/" + setup.folder;
    std::vector<std::string> path{f.home};
    // This builds the path from the home down. For "Documents/R&D", `at` takes the values 0, 9 and
    // npos: 0 adds nothing, 9 adds <home>/Documents, and the folder itself is added after the
    // loop. For "" the loop never runs.
    for (std::size_t at = 0; !setup.folder.empty() && at != std::string::npos; at = setup.folder.find('/', at + 1)) {
        if (at > 0) path.push_back(f.home + "/" + setup.folder.substr(0, at));
    }
    if (folder != f.home) path.push_back(folder);
    // Navigation and settings are set before the page is constructed, so the new page can pick
    // them up when it is built.
    f.model->navigateMap(path);
    f.settings->setValue(QStringLiteral("spaceMode"), QString::fromUtf8(SpaceModes::title(setup.mode).data()));
    f.settings->setValue(QStringLiteral("colorByType"), setup.colorByType);
    f.settings->setValue(QStringLiteral("showInspector"), setup.inspector);
    auto* page = new SpaceMapPage(*f.model, *f.settings);
    // WA_DontShowOnScreen lets show() lay out the page without a window appearing on the desktop.
    // The 1200×800 size matches pageSize.
    page->setAttribute(Qt::WA_DontShowOnScreen);
    page->resize(1200, 800);
    page->show();
    // Sunburst and flame draw from segments, so they wait for those. The other modes wait for
    // their own data: ages for the age map, kinds when coloured by type, and nothing otherwise. A
    // sunburst coloured by type therefore waits only for segments.
    const bool needsSegments = setup.mode == SpaceMode::sunburst || setup.mode == SpaceMode::flame;
    runUntil([&] {
        if (needsSegments) return !page->segments().empty();
        if (setup.mode == SpaceMode::age) return !page->ages().empty();
        if (setup.colorByType) return !page->kinds().empty();
        return true;
    });
    if (setup.then) setup.then(*page);
    // The inspector counts as ready once its details have loaded, or when it holds no item at all.
    runUntil([&] { return page->inspector()->details().has_value() || !page->inspector()->item(); }, 5000);
    // The caller owns the returned page, while the model and settings stay with the fixture for
    // the next picture.
    return page;
}

// Points at the first tile of the item named `name`.
void hoverTile(SpaceMapPage& page, const std::string& name) {
    // Only the first matching tile is hovered. If no tile matches, nothing is sent and the picture
    // shows no hover.
    for (const TreemapTile& tile : page.treemap()->tiles()) {
        // Matching on "/" plus the name keeps "Videos" from matching a path that merely ends in,
        // say, "MyVideos".
        if (tile.item.url.ends_with("/" + name)) {
            // This is the tile's centre in the treemap's own coordinates, mapped to global
            // coordinates for the event.
            const QPointF at(tile.rect.x + tile.rect.width / 2, tile.rect.y + tile.rect.height / 2);
            QMouseEvent move(QEvent::MouseMove, at, page.treemap()->mapToGlobal(at), Qt::NoButton, Qt::NoButton,
                             Qt::NoModifier);
            // sendEvent delivers the move at once, and the wait then lets the hover settle before
            // the picture is taken.
            QCoreApplication::sendEvent(page.treemap(), &move);
            runUntil([&page] { return page.treemap()->hoverSettled(); }, 5000);
            return;
        }
    }
}

// Every item whose url ends with "/" plus the name gets selected. With the fixture's names, each
// folder has at most one match, so one item ends up selected.
void selectChild(SpaceMapPage& page, const std::string& name) {
    for (const FolderSize& item : page.items()) {
        if (item.url.ends_with("/" + name)) page.select(item);
    }
}

// Registered with the default Growth, so both sides grow with the type scale.
const QSize pageSize{1200, 800};

// Each registrar adds one picture named spacemap-page-<state>. Its builder runs only when the tool
// draws that picture, which is when the shared fixture first gets made.
const ShotRegistrar treemap{"spacemap", "page", "treemap", pageSize, [] { return spacePage({}); }};
const ShotRegistrar treemapHovered{"spacemap", "page", "treemapHovered", pageSize, [] {
                                       PageSetup setup;
                                       setup.then = [](SpaceMapPage& page) { hoverTile(page, "Videos"); };
                                       return spacePage(setup);
                                   }};
// Selecting a folder makes the inspector show a folder's details.
const ShotRegistrar treemapSelected{"spacemap", "page", "treemapSelected", pageSize, [] {
                                        PageSetup setup;
                                        setup.then = [](SpaceMapPage& page) { selectChild(page, "Pictures"); };
                                        return spacePage(setup);
                                    }};
const ShotRegistrar colourByType{"spacemap", "page", "colorByType", pageSize, [] {
                                     PageSetup setup;
                                     setup.colorByType = true;
                                     return spacePage(setup);
                                 }};
const ShotRegistrar sunburst{"spacemap", "page", "sunburst", pageSize, [] {
                                 PageSetup setup;
                                 setup.mode = SpaceMode::sunburst;
                                 return spacePage(setup);
                             }};
// Bubbles with Music selected, not coloured by type. The next picture shows the same mode coloured
// by type, without a selection.
const ShotRegistrar bubbles{"spacemap", "page", "bubbles", pageSize, [] {
                                PageSetup setup;
                                setup.mode = SpaceMode::bubbles;
                                setup.then = [](SpaceMapPage& page) { selectChild(page, "Music"); };
                                return spacePage(setup);
                            }};
const ShotRegistrar bubblesByType{"spacemap", "page", "bubblesByType", pageSize, [] {
                                      PageSetup setup;
                                      setup.mode = SpaceMode::bubbles;
                                      setup.colorByType = true;
                                      return spacePage(setup);
                                  }};
const ShotRegistrar mindMap{"spacemap", "page", "mindMap", pageSize, [] {
                                PageSetup setup;
                                setup.mode = SpaceMode::mindMap;
                                setup.then = [](SpaceMapPage& page) { selectChild(page, "Pictures"); };
                                return spacePage(setup);
                            }};
const ShotRegistrar flame{"spacemap", "page", "flame", pageSize, [] {
                              PageSetup setup;
                              setup.mode = SpaceMode::flame;
                              return spacePage(setup);
                          }};
// The age mode waits for ages, which are spread by the file times reserve set.
const ShotRegistrar ageMap{"spacemap", "page", "ageMap", pageSize, [] {
                               PageSetup setup;
                               setup.mode = SpaceMode::age;
                               return spacePage(setup);
                           }};
const ShotRegistrar list{"spacemap", "page", "list", pageSize, [] {
                             PageSetup setup;
                             setup.mode = SpaceMode::list;
                             setup.then = [](SpaceMapPage& page) { selectChild(page, "Downloads"); };
                             return spacePage(setup);
                         }};
// This is the Videos folder with a file selected, so the inspector shows a file instead of a
// folder.
const ShotRegistrar deeper{"spacemap", "page", "subfolder", pageSize, [] {
                               PageSetup setup;
                               setup.folder = "Videos";
                               setup.then = [](SpaceMapPage& page) { selectChild(page, "Family reunion.mp4"); };
                               return spacePage(setup);
                           }};
// A folder and files named with "&": the path bar, the list and the inspector show the
// names as written.
const ShotRegistrar ampersands{"spacemap", "page", "ampersands", pageSize, [] {
                                   // List mode inside Documents/R&D shows Plans & Costs.docx and
                                   // Q&A.txt.
                                   PageSetup setup;
                                   setup.mode = SpaceMode::list;
                                   setup.folder = "Documents/R&D";
                                   return spacePage(setup);
                               }};
// showInspector is set to false before the page is made. The inspector wait in spacePage still
// runs and ends as soon as the inspector has no item.
const ShotRegistrar noInspector{"spacemap", "page", "noInspector", pageSize, [] {
                                    PageSetup setup;
                                    setup.inspector = false;
                                    return spacePage(setup);
                                }};

}  // namespace
