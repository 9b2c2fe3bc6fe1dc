// korvane-spacemap-bench HOME DATA [ROUNDS]
//
// Figures of the space map page on a large home, in milliseconds, one "name=value" line
// each, with the page at 1200 × 800 points:
//   first_paint_<mode>    a page built in the mode until its chart has painted with
//                         everything the mode loads (segments, ages), median of ROUNDS
//   hover_<mode>_median   one pointer move from one item to another, handled and repainted;
//   hover_<mode>_p95      the median, the 95th percentile and the slowest of 200 moves
//   hover_<mode>_max
//   descend_median        a double click on the largest folder until the treemap of that
//   descend_max           folder has painted (then back again), ROUNDS times
//
// HOME is the folder the index covers and DATA the data folder; when DATA holds no saved
// index yet, this run makes it with a full scan first (not measured).

#include <QApplication>
#include <QElapsedTimer>
#include <QMouseEvent>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "app/settings.h"
#include "explorer/explorer_model.h"
#include "spacemap/bubble_chart.h"
#include "spacemap/flame_chart.h"
#include "spacemap/mind_map_chart.h"
#include "spacemap/space_map_page.h"
#include "spacemap/sunburst_chart.h"
#include "spacemap/treemap_view.h"
#include "ui/icons.h"
#include "ui/run_until.h"

namespace {

using namespace korvane;

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() / 2];
}

double percentile95(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values.empty() ? 0 : values[values.size() * 95 / 100];
}

double maximum(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::max_element(values.begin(), values.end());
}

void print(const std::string& name, double milliseconds) {
    std::printf("%s=%.2f\n", name.c_str(), milliseconds);
    std::fflush(stdout);
}

std::string slug(SpaceMode mode) {
    std::string text(SpaceModes::title(mode));
    std::erase(text, ' ');
    std::transform(text.begin(), text.end(), text.begin(), [](unsigned char c) { return std::tolower(c); });
    return text;
}

double sinceMs(const QElapsedTimer& clock) {
    return static_cast<double>(clock.nsecsElapsed()) / 1e6;
}

void move(QWidget* widget, QPointF at) {
    QMouseEvent event(QEvent::MouseMove, at, widget->mapToGlobal(at), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

// The widget that answers the pointer in a mode.
QWidget* pointerTarget(SpaceMapPage& page) {
    switch (page.mode()) {
        case SpaceMode::treemap:
        case SpaceMode::age:
            return page.treemap();
        case SpaceMode::sunburst:
            return page.sunburst();
        case SpaceMode::flame:
            return page.flame();
        case SpaceMode::bubbles:
            return page.bubbles();
        case SpaceMode::mindMap:
            return page.mindMap()->widget();
        case SpaceMode::list:
            break;
    }
    return nullptr;
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    qputenv("QT_SCALE_FACTOR", "1");
    QApplication application(argc, argv);
    if (argc < 3) {
        std::fputs("usage: korvane-spacemap-bench HOME DATA [ROUNDS]\n", stderr);
        return 2;
    }
    QFont font = QApplication::font();
    font.setPixelSize(13);
    QApplication::setFont(font);
    Icons::useFallbackTheme();
    const int rounds = argc > 3 ? std::max(1, std::atoi(argv[3])) : 10;

    QTemporaryDir configFolder;
    Settings settings(configFolder.path() + QStringLiteral("/Korvane.conf"));
    settings.setValue(QStringLiteral("backgroundUpdateInterval"), 0);
    ExplorerModel::Environment env;
    env.home = argv[1];
    env.dataFolder = argv[2];
    env.settings = &settings;
    env.fullDiskAccess = [] { return true; };
    env.windowOnScreen = [] { return false; };
    ExplorerModel model(env);
    bool loaded = false;
    model.buildIndexIfNeeded([&loaded] { loaded = true; });
    if (!runUntil([&] { return loaded && model.index() && !model.mapPath().empty() && !model.isIndexing(); }, 900'000)) {
        std::fputs("the index did not load\n", stderr);
        return 1;
    }
    std::printf("index_files=%lld\nroot_children=%zu\n", static_cast<long long>(model.index()->fileCount()),
                model.mapItems().size());
    const std::vector<std::string> root = model.mapPath();

    for (const SpaceMode mode : SpaceModes::allCases()) {
        std::vector<double> times;
        for (int round = 0; round < rounds; ++round) {
            model.navigateMap(root);
            settings.setValue(QStringLiteral("spaceMode"), QString::fromUtf8(SpaceModes::title(mode).data()));
            QElapsedTimer clock;
            clock.start();
            SpaceMapPage page(model, settings);
            page.setAttribute(Qt::WA_DontShowOnScreen);
            page.resize(1200, 800);
            page.show();
            const bool loads = mode == SpaceMode::sunburst || mode == SpaceMode::flame || mode == SpaceMode::age;
            if (loads) {
                runUntil([&] { return mode == SpaceMode::age ? !page.ages().empty() : !page.segments().empty(); }, 900'000);
            }
            page.repaint();
            times.push_back(sinceMs(clock));

            if (round == 0 && mode != SpaceMode::list) {
                // Pointer moves between two points that lie on different items.
                QWidget* target = pointerTarget(page);
                const QPointF a(target->width() * 0.3, target->height() * 0.4);
                const QPointF b(target->width() * 0.7, target->height() * 0.6);
                std::vector<double> hovers;
                for (int i = 0; i < 200; ++i) {
                    QElapsedTimer hover;
                    hover.start();
                    move(target, i % 2 == 0 ? a : b);
                    QCoreApplication::sendPostedEvents();
                    QCoreApplication::processEvents();
                    hovers.push_back(sinceMs(hover));
                }
                print("hover_" + slug(mode) + "_median", median(hovers));
                print("hover_" + slug(mode) + "_p95", percentile95(hovers));
                print("hover_" + slug(mode) + "_max", maximum(hovers));
            }
        }
        print("first_paint_" + slug(mode), median(times));
    }

    // Into the largest child folder and back, as a double click and the Back button do.
    model.navigateMap(root);
    settings.setValue(QStringLiteral("spaceMode"), QStringLiteral("Treemap"));
    SpaceMapPage page(model, settings);
    page.setAttribute(Qt::WA_DontShowOnScreen);
    page.resize(1200, 800);
    page.show();
    page.repaint();
    std::vector<double> descends;
    for (int round = 0; round < rounds; ++round) {
        model.navigateMap(root);
        page.repaint();
        std::optional<FolderSize> folder;
        for (const FolderSize& item : model.mapItems()) {
            if (item.isFolder) {
                folder = item;
                break;
            }
        }
        if (!folder) break;
        QElapsedTimer clock;
        clock.start();
        page.open(*folder);
        page.repaint();
        descends.push_back(sinceMs(clock));
    }
    print("descend_median", median(descends));
    print("descend_max", maximum(descends));
    return 0;
}
