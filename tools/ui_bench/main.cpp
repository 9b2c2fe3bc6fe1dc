// korvane-ui-bench HOME DATA
//
// Figures of the desktop face on a large home, one "name=milliseconds" line each:
//   explorer_open_to_overview   the Explorer window made and shown until the Overview
//                               has painted with the loaded index
//   find_paint_after_wait       from the end of the Find page's 120 ms wait (the search
//                               starts) until the table has painted the results
//   explorer_open_index_loaded  of that, the model's part: until the saved index is loaded
//   explorer_open_overview_after_index  and the window's part after it
//   list_scroll_frame_median    one frame of a 10,000-row file list scrolled by 40 points,
//   list_scroll_frame_p99       painted at once: the median, 99th percentile and slowest
//   list_scroll_frame_max       of 500 frames after one pass over the list
//
// HOME is the home folder the index covers and DATA the data folder; when DATA holds no
// saved index yet, this run makes one with a full scan and ends, so that the next run
// measures a fresh process as a user's launch would. tools/ui_bench/ui_bench.sh sets up
// such a home around the shared benchmark tree.

#include <QApplication>
#include <QElapsedTimer>
#include <QFont>
#include <QScrollBar>
#include <QTreeView>

#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "app/settings.h"
#include "explorer/explorer_model.h"
#include "explorer_window/explorer_view.h"
#include "explorer_window/file_list_view.h"
#include "explorer_window/find_view.h"
#include "explorer_window/overview_view.h"
#include "ui/icons.h"
#include "ui/run_until.h"

namespace {

using namespace korvane;

// Notes the first paint of a widget below a given one, once a condition holds.
class PaintWatch : public QObject {
public:
    std::function<bool(QObject*)> counts;
    bool painted = false;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (!painted && event->type() == QEvent::Paint && counts && counts(watched)) painted = true;
        return false;
    }
};

bool isBelow(QObject* object, const QObject* ancestor) {
    for (; object; object = object->parent()) {
        if (object == ancestor) return true;
    }
    return false;
}

void print(const char* name, double milliseconds) {
    std::printf("%s=%.2f\n", name, milliseconds);
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 3) {
        std::fprintf(stderr, "usage: korvane-ui-bench HOME DATA\n");
        return 2;
    }
    const std::string home = argv[1];
    const std::string data = argv[2];
    ::setenv("HOME", home.c_str(), 1);
    ::setenv("KORVANE_DATA_DIR", data.c_str(), 1);
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication application(argc, argv);
    QApplication::setFont(QFont(QStringLiteral("DejaVu Sans"), 10));
    Icons::useFallbackTheme();
    Settings settings(QString::fromStdString(data + "/Korvane.conf"));
    settings.setValue(QStringLiteral("backgroundUpdateInterval"), 0);

    ExplorerModel::Environment env;
    env.home = home;
    env.dataFolder = data;
    env.settings = &settings;
    env.fullDiskAccess = [] { return true; };
    ExplorerModel model(env);

    if (!std::filesystem::exists(data + "/index.bin")) {
        bool built = false;
        model.buildIndex([&] { built = true; });
        if (!runUntil([&] { return built; }, 600'000)) return 1;
        std::printf("prepared: %lld files indexed\n", static_cast<long long>(model.index()->fileCount()));
        return 0;
    }

    // ---- Window open to the first painted overview with the index ----
    PaintWatch watch;
    application.installEventFilter(&watch);
    model.setSection(ExplorerSection::overview);
    QElapsedTimer clock;
    clock.start();
    double loaded = 0;
    auto loadedConnection = QObject::connect(&model, &ExplorerModel::indexChanged, [&] {
        if (model.index() && loaded == 0) loaded = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    });
    auto* view = new ExplorerView(model, settings);
    view->resize(ExplorerView::openingSize());
    view->show();
    watch.counts = [&](QObject* object) {
        auto* page = qobject_cast<OverviewView*>(view->page());
        return page && model.index() && isBelow(object, page);
    };
    if (!runUntil([&] { return watch.painted; }, 600'000)) return 1;
    const double opened = static_cast<double>(clock.nsecsElapsed()) / 1e6;
    QObject::disconnect(loadedConnection);
    print("explorer_open_to_overview", opened);
    // The part the model takes (loading the saved index), and the window's own part.
    print("explorer_open_index_loaded", loaded);
    print("explorer_open_overview_after_index", opened - loaded);
    runUntil([&] { return !model.isIndexing() && !model.biggestFiles().empty(); }, 120'000);

    // ---- Find: the results painted after the wait ----
    model.setSection(ExplorerSection::search);
    auto* find = qobject_cast<FindView*>(view->page());
    if (!find) return 1;
    runUntil([&] { return !find->isWaiting() && !model.isSearching(); }, 10'000);
    std::vector<double> findTimes;
    for (const char* text : {"a", "da", "ta", "bit", "core", "src", "lo", "zu"}) {
        bool started = false;
        QElapsedTimer since;
        auto connection = QObject::connect(&model, &ExplorerModel::isSearchingChanged, [&] {
            if (model.isSearching() && !started) {
                started = true;
                since.start();
            }
        });
        watch.painted = false;
        watch.counts = [&](QObject* object) {
            return started && !model.isSearching() && object == find->table()->viewport();
        };
        model.setQuery(QString::fromLatin1(text));
        if (!runUntil([&] { return watch.painted; }, 60'000)) return 1;
        findTimes.push_back(static_cast<double>(since.nsecsElapsed()) / 1e6);
        QObject::disconnect(connection);
    }
    std::sort(findTimes.begin(), findTimes.end());
    print("find_paint_after_wait", findTimes[findTimes.size() / 2]);
    print("find_paint_after_wait_max", findTimes.back());
    application.removeEventFilter(&watch);

    // ---- Scrolling a 10,000-row list ----
    std::vector<FileListRow> rows;
    const std::vector<IndexedFile> files = model.index()->files(0);
    for (std::size_t i = 0; i < 10'000 && i < files.size(); ++i) {
        if (i % 500 == 0) rows.push_back(FileListRow::heading(QStringLiteral("Group"), QStringLiteral("1 GB")));
        FileListRow row;
        const std::filesystem::path path(files[i].url);
        row.title = QString::fromStdString(path.filename().string());
        row.detail = QStringLiteral("last used 2 years ago · ") + QString::fromStdString(path.parent_path().string());
        row.bytes = files[i].bytes;
        row.path = QString::fromStdString(files[i].url);
        row.checkable = true;
        row.checked = i % 3 == 0;
        rows.push_back(std::move(row));
    }
    FileListView list;
    list.resize(980, 640);
    list.listModel()->setRows(std::move(rows));
    list.show();
    runUntil([] { return true; });
    QCoreApplication::processEvents();
    std::vector<double> frames;
    QScrollBar* bar = list.verticalScrollBar();
    // One pass over the list first: the icons of each kind of file are looked up once.
    for (int value = 0; value < bar->maximum(); value += 600) {
        bar->setValue(value);
        list.viewport()->repaint();
    }
    bar->setValue(0);
    for (int frame = 0; frame < 500; ++frame) {
        bar->setValue((bar->value() + 40) % std::max(1, bar->maximum()));
        QElapsedTimer one;
        one.start();
        list.viewport()->repaint();
        frames.push_back(static_cast<double>(one.nsecsElapsed()) / 1e6);
    }
    std::sort(frames.begin(), frames.end());
    print("list_scroll_frame_median", frames[frames.size() / 2]);
    print("list_scroll_frame_p99", frames[frames.size() * 99 / 100]);
    print("list_scroll_frame_max", frames.back());
    std::printf("(%zu rows)\n", static_cast<std::size_t>(list.listModel()->rowCount()));
    view->close();
    QCoreApplication::processEvents();
    return 0;
}
