#pragma once

// The Space Map page of the Explorer: the folder on show (the last entry of the explorer
// model's map path) drawn in one of seven modes — treemap, sunburst, bubbles, mind map,
// flame chart, age map or list — with the toolbar (back, forward, the mode picker, the
// folder filter, colour by type, the inspector switch), the path bar with its status
// line, the kind legend, and the inspector column for the selected item.
//
// The page owns the view state (mode and switches through Settings, the filter, the
// selection, the hover line) and the loads of what some modes need besides the children:
// the kinds of the first 150 children (colour by type), their newest changes (age map)
// and the partition segments (sunburst, flame). A load runs off the main thread on the
// index snapshot; it starts whenever its key (mode, map folder, the index's event id,
// colour by type) changes, and its answer is applied only while it is still the current
// load, so a folder the user has left never paints over the one on show.
//
// The renderers only report hover, clicks and menu requests; the page decides: a click
// selects, a double click opens a folder in the map (a file is selected).
//
//   auto* page = new SpaceMapPage(explorerModel);   // hosting it is one line

#include <QPoint>
#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <unordered_map>
#include <vector>

#include "index/file_kind.h"
#include "index/folder_size.h"
#include "platform/date.h"
#include "spacemap/partition_segment.h"
#include "spacemap/space_mode.h"

class QAction;
class QLineEdit;
class QMenu;
class QStackedWidget;
class QToolButton;

namespace korvane {

class BubbleChart;
class ExplorerModel;
class FlameChart;
class InspectorView;
class KindLegendView;
class MindMapChart;
class PathBarView;
class Settings;
class SegmentedControl;
class SpaceListView;
class SunburstChart;
class TreemapView;

class SpaceMapPage : public QWidget {
    Q_OBJECT
public:
    explicit SpaceMapPage(ExplorerModel& model, QWidget* parent = nullptr);
    SpaceMapPage(ExplorerModel& model, Settings& settings, QWidget* parent = nullptr);

    static constexpr const char* showInspectorKey = "showInspector";
    static constexpr const char* colorByTypeKey = "colorByType";
    static constexpr const char* stageSource = "Space map";

    // ---- View state ----------------------------------------------------------------
    SpaceMode mode() const { return mode_; }
    void setMode(SpaceMode mode);
    bool showInspector() const { return showInspector_; }
    void setShowInspector(bool show);
    bool colorByType() const { return colorByType_; }
    void setColorByType(bool on);
    const QString& filter() const { return filter_; }
    void setFilter(const QString& filter);
    const std::optional<FolderSize>& selected() const { return selected_; }
    const QString& hovered() const { return hovered_; }

    // The children drawn: the map folder's items narrowed by the filter.
    std::vector<FolderSize> items() const;
    // The map folder as an item; none without a map path.
    std::optional<FolderSize> currentFolder() const;
    // The path bar's status: the hover line, else "N items, size".
    QString status() const;

    // ---- The two item actions ------------------------------------------------------
    void select(const FolderSize& item);
    // A folder opens in the map; a file is selected.
    void open(const FolderSize& item);
    void stageSelection();
    // The item menu's entries for an item (also what a right click shows).
    void fillMenu(QMenu& menu, const FolderSize& item);

    // ---- Loaded extras --------------------------------------------------------------
    const std::vector<PartitionSegment>& segments() const { return segments_; }
    const std::unordered_map<std::string, FileKind>& kinds() const { return kinds_; }
    const std::unordered_map<std::string, Date>& ages() const { return ages_; }
    const std::string& loadKey() const { return loadKey_; }

    // ---- Parts, for tests and measurements ----------------------------------------------
    TreemapView* treemap() const { return treemap_; }
    SunburstChart* sunburst() const { return sunburst_; }
    FlameChart* flame() const { return flame_; }
    BubbleChart* bubbles() const { return bubbles_; }
    MindMapChart* mindMap() const { return mindMap_; }
    SpaceListView* list() const { return list_; }
    InspectorView* inspector() const { return inspector_; }
    PathBarView* pathBar() const { return pathBar_; }
    QWidget* chartArea() const;

signals:
    // A load's answer was applied (tests and measurements wait for it).
    void extrasApplied();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void buildToolbar(QWidget* bar);
    void buildShortcuts();
    void readSettings();
    void mapPathChanged();
    void indexChanged();
    void refreshItems();
    void refresh();
    void refreshToolbar();
    void tintSymbols();
    void refreshStatus();
    void setHovered(const QString& text);
    void dropHover();
    void startLoad();
    void showMenu(const FolderSize& item, const QPoint& globalPosition);
    void placeKindLegend();
    bool eventFilter(QObject* watched, QEvent* event) override;

    ExplorerModel& model_;
    Settings& settings_;

    SpaceMode mode_ = SpaceMode::treemap;
    bool showInspector_ = true;
    bool colorByType_ = false;
    QString filter_;
    std::optional<FolderSize> selected_;
    QString hovered_;
    std::vector<FolderSize> mapItems_;
    std::vector<PartitionSegment> segments_;
    std::string segmentsFolder_;  // the folder the segments were laid out for
    std::unordered_map<std::string, FileKind> kinds_;
    std::unordered_map<std::string, Date> ages_;
    std::string loadKey_;
    std::uint64_t loadGeneration_ = 0;

    QToolButton* back_ = nullptr;
    QToolButton* forward_ = nullptr;
    SegmentedControl* modes_ = nullptr;
    QLineEdit* filterField_ = nullptr;
    QAction* filterIcon_ = nullptr;
    QToolButton* colorByTypeButton_ = nullptr;
    QToolButton* inspectorButton_ = nullptr;
    QWidget* chartHolder_ = nullptr;
    QStackedWidget* charts_ = nullptr;
    QWidget* legendPanel_ = nullptr;
    TreemapView* treemap_ = nullptr;
    SunburstChart* sunburst_ = nullptr;
    FlameChart* flame_ = nullptr;
    BubbleChart* bubbles_ = nullptr;
    MindMapChart* mindMap_ = nullptr;
    SpaceListView* list_ = nullptr;
    PathBarView* pathBar_ = nullptr;
    QWidget* inspectorColumn_ = nullptr;
    InspectorView* inspector_ = nullptr;
};

}  // namespace korvane
