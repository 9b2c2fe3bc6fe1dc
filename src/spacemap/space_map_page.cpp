/*
 * Builds the space map page and keeps its parts in step: the toolbar, a stack of six renderers,
 * the floating kind legend, the path bar and the inspector. The state that drives them is the
 * mode, the filter, the selection and two switches kept in Settings. Each change ends in refresh,
 * which pushes that state into the current renderer, the toolbar, the inspector and the status
 * line. Extras that need the index (kinds, ages, partition segments) are computed in the
 * background by startLoad. Loads are deduplicated by loadKey_ and tagged with loadGeneration_, so
 * only the latest load's results are applied.
 */
#include "spacemap/space_map_page.h"

#include <QAbstractButton>
#include <QEvent>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QShortcut>
#include <QStackedWidget>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/settings.h"
#include "compress/compress_model.h"
#include "explorer/explorer_model.h"
#include "platform/path_parts.h"
#include "spacemap/bubble_chart.h"
#include "spacemap/chart_colors_qt.h"
#include "spacemap/flame_chart.h"
#include "spacemap/folder_filter.h"
#include "spacemap/inspector_view.h"
#include "spacemap/kind_legend_view.h"
#include "spacemap/mind_map_chart.h"
#include "spacemap/partition_layout.h"
#include "spacemap/path_bar_view.h"
#include "spacemap/space_chart.h"
#include "spacemap/space_extras.h"
#include "spacemap/space_list_model.h"
#include "spacemap/space_list_view.h"
#include "spacemap/space_text.h"
#include "spacemap/sunburst_chart.h"
#include "spacemap/treemap_view.h"
#include "system/background_qt.h"
#include "ui/colors.h"
#include "ui/divider.h"
#include "ui/file_commands.h"
#include "ui/icons.h"
#include "ui/keyboard_focus.h"
#include "ui/segmented_control.h"
#include "ui/symbol_button.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// The filter field: 200 wide where the toolbar has room, narrowing to 90 before the
// toolbar's other controls are squeezed.
class FilterField : public QLineEdit {
public:
    // The limits are type-scale points, so the layout can squeeze the field anywhere between 90
    // and 200 points.
    explicit FilterField(QWidget* parent) : QLineEdit(parent) {
        setMinimumWidth(TypeScale::pixels(90));
        setMaximumWidth(TypeScale::pixels(200));
    }
    // Asking for the full 200 points makes the layout give the field its maximum whenever the
    // toolbar has room.
    QSize sizeHint() const override { return {TypeScale::pixels(200), QLineEdit::sizeHint().height()}; }
};

constexpr int chartPadding = 12;
constexpr int legendInset = 18;
constexpr int legendPadding = 8;
// The depth passed to Partition::layout when the sunburst or flame mode loads its segments.
constexpr int partitionDepth = 4;

QString titleOf(SpaceMode mode) {
    const std::string_view title = SpaceModes::title(mode);
    // The title is a string_view, which need not end in a null, so its length is passed
    // explicitly.
    return QString::fromUtf8(title.data(), static_cast<qsizetype>(title.size()));
}

QString symbolOf(SpaceMode mode) {
    const std::string_view icon = SpaceModes::icon(mode);
    return QString::fromUtf8(icon.data(), static_cast<qsizetype>(icon.size()));
}

int modeIndex(SpaceMode mode) {
    const auto& all = SpaceModes::allCases();
    // The position of the mode in SpaceModes::allCases(), the order the segments and the
    // Ctrl+number keys also follow. A mode missing from the list would give the list's size.
    return static_cast<int>(std::find(all.begin(), all.end(), mode) - all.begin());
}

// The rounded panel the kind legend sits on over the chart.
class LegendPanel : public QWidget {
public:
    explicit LegendPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("kindLegendPanel"));
        // Clicks pass through the panel to the chart beneath it.
        setAttribute(Qt::WA_TransparentForMouseEvents);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        ChartColors::paintLegendPanel(painter, QRectF(rect()), 8, palette());
    }
};

constexpr int symbolSize = 16;

QToolButton* toolButton(const QString& name, const QString& symbol, const QString& title, QWidget* parent) {
    auto* button = new SymbolButton(symbol, symbolSize, parent);
    button->setObjectName(name);
    button->setText(title);
    button->setAccessibleName(title);
    button->setAutoRaise(true);
    button->setToolButtonStyle(Qt::ToolButtonIconOnly);
    return button;
}

}  // namespace

// Delegates to the main constructor with the shared settings.
SpaceMapPage::SpaceMapPage(ExplorerModel& model, QWidget* parent) : SpaceMapPage(model, Settings::shared(), parent) {}

SpaceMapPage::SpaceMapPage(ExplorerModel& model, Settings& settings, QWidget* parent)
    : QWidget(parent), model_(model), settings_(settings) {
    setObjectName(QStringLiteral("spaceMapPage"));
    setAccessibleName(tr("Space Map"));
    // Settings are read before anything is built, so the refresh at the end of construction
    // already sees the stored mode and switches.
    readSettings();

    auto* toolbar = new QWidget(this);
    toolbar->setObjectName(QStringLiteral("spaceToolbar"));
    buildToolbar(toolbar);

    const std::string& home = model_.home();
    chartHolder_ = new QWidget(this);
    chartHolder_->setObjectName(QStringLiteral("chartArea"));
    charts_ = new QStackedWidget(chartHolder_);
    treemap_ = new TreemapView(home, charts_);
    sunburst_ = new SunburstChart(home, charts_);
    bubbles_ = new BubbleChart(home, charts_);
    mindMap_ = new MindMapChart(home, charts_);
    flame_ = new FlameChart(home, charts_);
    list_ = new SpaceListView(charts_);
    // The stack is switched by widget in refresh, never by index, so this order matters only to
    // QStackedWidget itself.
    for (QWidget* chart :
         {static_cast<QWidget*>(treemap_), static_cast<QWidget*>(sunburst_), static_cast<QWidget*>(bubbles_),
          static_cast<QWidget*>(mindMap_), static_cast<QWidget*>(flame_), static_cast<QWidget*>(list_)}) {
        charts_->addWidget(chart);
    }
    auto* holderLayout = new QVBoxLayout(chartHolder_);
    holderLayout->setContentsMargins(chartPadding, chartPadding, chartPadding, chartPadding);
    holderLayout->addWidget(charts_);
    // The panel is a child of the holder but is left out of its layout, so it floats over the
    // chart and is positioned by placeKindLegend.
    legendPanel_ = new LegendPanel(chartHolder_);
    auto* legendLayout = new QHBoxLayout(legendPanel_);
    legendLayout->setContentsMargins(legendPadding, legendPadding, legendPadding, legendPadding);
    legendLayout->addWidget(new KindLegendView(legendPanel_));
    legendPanel_->hide();
    // The page watches the holder's resizes to keep the legend pinned to its bottom-left corner.
    chartHolder_->installEventFilter(this);

    pathBar_ = new PathBarView(model_, this);

    auto* left = new QVBoxLayout;
    left->setContentsMargins(0, 0, 0, 0);
    left->setSpacing(0);
    left->addWidget(chartHolder_, 1);
    left->addWidget(new Divider(Qt::Horizontal, this));
    left->addWidget(pathBar_);

    inspectorColumn_ = new QWidget(this);
    inspectorColumn_->setObjectName(QStringLiteral("inspectorColumn"));
    auto* inspectorLayout = new QHBoxLayout(inspectorColumn_);
    inspectorLayout->setContentsMargins(0, 0, 0, 0);
    inspectorLayout->setSpacing(0);
    inspectorLayout->addWidget(new Divider(Qt::Vertical, inspectorColumn_));
    inspector_ = new InspectorView(model_, inspectorColumn_);
    inspectorLayout->addWidget(inspector_);

    auto* body = new QHBoxLayout;
    body->setContentsMargins(0, 0, 0, 0);
    body->setSpacing(0);
    body->addLayout(left, 1);
    body->addWidget(inspectorColumn_);

    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(0, 0, 0, 0);
    page->setSpacing(0);
    page->addWidget(toolbar);
    page->addWidget(new Divider(Qt::Horizontal, this));
    page->addLayout(body, 1);

    // What the renderers report.
    auto hover = [this](const QString& text) { setHovered(text); };
    auto selectItem = [this](const FolderSize& item) { select(item); };
    auto openItem = [this](const FolderSize& item) { open(item); };
    auto menu = [this](const FolderSize& item, const QPoint& at) { showMenu(item, at); };
    // All renderers share these handlers. Only the treemap and the list report menu requests, and
    // the list reports no hover line.
    connect(treemap_, &TreemapView::hoverChanged, this, hover);
    connect(treemap_, &TreemapView::selectRequested, this, selectItem);
    connect(treemap_, &TreemapView::openRequested, this, openItem);
    connect(treemap_, &TreemapView::menuRequested, this, menu);
    connect(sunburst_, &SunburstChart::hoverChanged, this, hover);
    connect(sunburst_, &SunburstChart::selectRequested, this, selectItem);
    connect(sunburst_, &SunburstChart::openRequested, this, openItem);
    connect(flame_, &FlameChart::hoverChanged, this, hover);
    connect(flame_, &FlameChart::selectRequested, this, selectItem);
    connect(flame_, &FlameChart::openRequested, this, openItem);
    connect(bubbles_, &BubbleChart::hoverChanged, this, hover);
    connect(bubbles_, &BubbleChart::selectRequested, this, selectItem);
    connect(bubbles_, &BubbleChart::openRequested, this, openItem);
    connect(mindMap_, &MindMapChart::hoverChanged, this, hover);
    connect(mindMap_, &MindMapChart::selectRequested, this, selectItem);
    connect(mindMap_, &MindMapChart::openRequested, this, openItem);
    connect(list_, &SpaceListView::selectRequested, this, selectItem);
    connect(list_, &SpaceListView::openRequested, this, openItem);
    connect(list_, &SpaceListView::menuRequested, this, menu);
    // The inspector opens items the same way a double click does.
    connect(inspector_, &InspectorView::openRequested, this, openItem);

    connect(&model_, &ExplorerModel::mapPathChanged, this, &SpaceMapPage::mapPathChanged);
    connect(&model_, &ExplorerModel::indexChanged, this, &SpaceMapPage::indexChanged);
    // Reacts only to the three keys this page stores. A change to any of them re-reads all three,
    // redraws, and asks for a load.
    connect(&settings_, &Settings::changed, this, [this](const QString& key) {
        if (key != QLatin1String(SpaceModes::settingKey.data()) && key != QLatin1String(showInspectorKey) &&
            key != QLatin1String(colorByTypeKey)) {
            return;
        }
        const SpaceMode before = mode_;
        readSettings();
        // A mode change that arrives through the settings clears the filter by the same rule
        // setMode uses.
        if (before != mode_ && SpaceModes::clearsFilter(mode_)) filter_.clear();
        refresh();
        // Toggling only the inspector leaves the load key unchanged, so startLoad returns early.
        startLoad();
    });

    buildShortcuts();
    // The items are fetched before the first refresh, because refresh reads mapItems_.
    refreshItems();
    refresh();
}

// ---- Settings and state ---------------------------------------------------------------

void SpaceMapPage::readSettings() {
    const auto stored = settings_.stringValue(QString::fromUtf8(SpaceModes::settingKey.data()));
    // The text is kept in a local so that the string_view handed to fromSetting stays valid for
    // the call. A missing setting is passed as nullopt.
    const std::string text = stored ? stored->toStdString() : std::string();
    mode_ = SpaceModes::fromSetting(stored ? std::optional<std::string_view>(text) : std::nullopt);
    showInspector_ = settings_.boolValue(QString::fromLatin1(showInspectorKey), true);
    colorByType_ = settings_.boolValue(QString::fromLatin1(colorByTypeKey), false);
}

void SpaceMapPage::setMode(SpaceMode mode) {
    if (mode == mode_) return;
    mode_ = mode;
    // Only filter_ is cleared here; refreshToolbar then empties the field. The textChanged that
    // follows reaches setFilter, which returns because the text already equals filter_.
    if (SpaceModes::clearsFilter(mode)) filter_.clear();
    dropHover();
    // The mode is stored under its title.
    settings_.setValue(QString::fromUtf8(SpaceModes::settingKey.data()), titleOf(mode));
    refresh();
    startLoad();
}

void SpaceMapPage::setShowInspector(bool show) {
    if (show == showInspector_) return;
    showInspector_ = show;
    settings_.setValue(QString::fromLatin1(showInspectorKey), show);
    // Only the inspector column changes, so no load is started.
    refresh();
}

void SpaceMapPage::setColorByType(bool on) {
    if (on == colorByType_) return;
    colorByType_ = on;
    settings_.setValue(QString::fromLatin1(colorByTypeKey), on);
    // Colouring is part of the load key, so turning it on or off starts a new load, which fetches
    // kinds if the mode wants them.
    refresh();
    startLoad();
}

void SpaceMapPage::setFilter(const QString& filter) {
    if (filter == filter_) return;
    filter_ = filter;
    // The filter only narrows the items already held, so refresh is enough and no load is started.
    refresh();
}

std::vector<FolderSize> SpaceMapPage::items() const {
    // Filters the full list on every call; no filtered copy is kept.
    return filterItems(mapItems_, filter_.toStdString());
}

std::optional<FolderSize> SpaceMapPage::currentFolder() const {
    if (model_.mapPath().empty()) return std::nullopt;
    // Stands for the map folder itself, with the map's total size. It is used when nothing is
    // selected.
    return FolderSize{model_.mapPath().back(), model_.mapSize(), true};
}

QString SpaceMapPage::status() const {
    // A hover line, when there is one, takes the status's place. Otherwise the status is the count
    // of filtered items, formatted for the user's locale, along with the map size.
    if (!hovered_.isEmpty()) return hovered_;
    const std::size_t count = items().size();
    const QString countText = QLocale().toString(static_cast<qulonglong>(count));
    return QString::fromStdString(SpaceText::status(count, countText.toStdString(), model_.mapSize()));
}

QWidget* SpaceMapPage::chartArea() const {
    return chartHolder_;
}

void SpaceMapPage::select(const FolderSize& item) {
    // The selection is a copy of the item, so it stays until another select or a map path change,
    // even when the item list is replaced.
    selected_ = item;
    refresh();
}

void SpaceMapPage::open(const FolderSize& item) {
    // Opening a folder moves the map into it, and the page learns of that through mapPathChanged.
    // Opening a file only selects it.
    if (item.isFolder) {
        model_.openInMap(item.url);
    } else {
        select(item);
    }
}

void SpaceMapPage::stageSelection() {
    // Does nothing without a selection.
    if (selected_) model_.stage(selected_->url, selected_->bytes, QString::fromLatin1(stageSource));
}

void SpaceMapPage::setHovered(const QString& text) {
    if (text == hovered_) return;
    hovered_ = text;
    refreshStatus();
}

void SpaceMapPage::dropHover() {
    // The charts forget what they last reported too, or the pointer coming back to that
    // item would leave the path bar on the item count.
    for (SpaceChart* chart : {static_cast<SpaceChart*>(treemap_), static_cast<SpaceChart*>(sunburst_),
                              static_cast<SpaceChart*>(flame_), static_cast<SpaceChart*>(bubbles_)}) {
        chart->forgetHover();
    }
    // The mind map is told separately, apart from the four charts in the list above.
    mindMap_->forgetHover();
    setHovered(QString());
}

void SpaceMapPage::mapPathChanged() {
    // The selection is dropped before the refresh, so the inspector falls back to the new current
    // folder.
    selected_.reset();
    refreshItems();
    dropHover();
    refresh();
    startLoad();
}

void SpaceMapPage::indexChanged() {
    // A new index keeps the selection and hover but re-reads the items. Its new generation changes
    // the load key, so startLoad runs again.
    refreshItems();
    refresh();
    startLoad();
}

void SpaceMapPage::refreshItems() {
    mapItems_ = model_.mapItems();
}

// ---- Drawing ----------------------------------------------------------------------------

void SpaceMapPage::refresh() {
    // The filtered items are computed once for every mode, although the mind map is given the
    // unfiltered mapItems_.
    const std::vector<FolderSize> shown = items();
    const ExplorerModel::Index index = model_.index();
    const std::optional<std::string> selectedUrl =
        selected_ ? std::optional<std::string>(selected_->url) : std::nullopt;
    switch (mode_) {
        case SpaceMode::treemap:
        case SpaceMode::age:
            // The age mode is the treemap with the age flag set. The kind and age maps are handed
            // over as they stand, whether or not their loads have arrived yet.
            treemap_->setContent(shown, mode_ == SpaceMode::age, colorByType_, index);
            treemap_->setKinds(kinds_);
            treemap_->setAges(ages_);
            treemap_->setSelected(selectedUrl);
            charts_->setCurrentWidget(treemap_);
            break;
        case SpaceMode::sunburst: {
            // With no map path, the centre gets an empty name.
            const std::string folder = model_.mapPath().empty() ? std::string() : model_.mapPath().back();
            sunburst_->setSegments(segments_);
            sunburst_->setCenter(folder.empty() ? QString() : QString::fromStdString(lastPathComponent(folder)),
                                 model_.mapSize());
            charts_->setCurrentWidget(sunburst_);
            break;
        }
        case SpaceMode::bubbles:
            bubbles_->setContent(
                shown, index,
                colorByType_ ? std::optional<std::unordered_map<std::string, FileKind>>(kinds_) : std::nullopt);
            bubbles_->setSelected(selectedUrl);
            charts_->setCurrentWidget(bubbles_);
            break;
        case SpaceMode::mindMap:
            mindMap_->setContent(model_.mapPath(), model_.mapSize(), mapItems_, index);
            mindMap_->setSelected(selectedUrl);
            charts_->setCurrentWidget(mindMap_);
            break;
        case SpaceMode::flame:
            flame_->setSegments(segments_);
            charts_->setCurrentWidget(flame_);
            break;
        case SpaceMode::list:
            list_->setItems(shown, model_.mapSize());
            list_->setSelected(selectedUrl);
            charts_->setCurrentWidget(list_);
            break;
    }
    // The list fills the holder edge to edge, while the charts keep a 12-pixel margin.
    const int padding = mode_ == SpaceMode::list ? 0 : chartPadding;
    chartHolder_->layout()->setContentsMargins(padding, padding, padding, padding);
    // The legend shows only when colouring by type is on in a mode that supports it. It is placed
    // again on each refresh because adjustSize may change its height.
    legendPanel_->setVisible(colorByType_ && SpaceModes::supportsColorByType(mode_));
    placeKindLegend();
    inspectorColumn_->setVisible(showInspector_);
    // With nothing selected, the inspector describes the map folder itself.
    inspector_->setItem(selected_ ? selected_ : currentFolder());
    refreshToolbar();
    refreshStatus();
}

void SpaceMapPage::refreshStatus() {
    pathBar_->setStatus(status());
}

void SpaceMapPage::placeKindLegend() {
    legendPanel_->adjustSize();
    // Pinned to the holder's bottom-left corner, 18 pixels in from each edge.
    legendPanel_->move(legendInset, chartHolder_->height() - legendPanel_->height() - legendInset);
    legendPanel_->raise();
}

bool SpaceMapPage::eventFilter(QObject* watched, QEvent* event) {
    if (watched == chartHolder_ && event->type() == QEvent::Resize) placeKindLegend();
    // The resize is not consumed, so the holder still handles it as usual.
    return QWidget::eventFilter(watched, event);
}

// ---- Toolbar and keys -------------------------------------------------------------------

void SpaceMapPage::buildToolbar(QWidget* bar) {
    auto* row = new QHBoxLayout(bar);
    row->setContentsMargins(10, 6, 10, 6);
    row->setSpacing(6);
    back_ = toolButton(QStringLiteral("back"), QStringLiteral("chevron.left"), tr("Back"), bar);
    back_->setToolTip(tr("Back (Ctrl+[)"));
    forward_ = toolButton(QStringLiteral("forward"), QStringLiteral("chevron.right"), tr("Forward"), bar);
    forward_->setToolTip(tr("Forward (Ctrl+])"));
    // Back and forward act on the model directly, and the page follows through mapPathChanged.
    connect(back_, &QToolButton::clicked, &model_, &ExplorerModel::mapBack);
    connect(forward_, &QToolButton::clicked, &model_, &ExplorerModel::mapForward);
    row->addWidget(back_);
    row->addWidget(forward_);
    row->addStretch(1);

    QList<SegmentedControl::Segment> segments;
    for (const SpaceMode mode : SpaceModes::allCases()) segments.append({titleOf(mode), symbolOf(mode)});
    modes_ = new SegmentedControl(segments, bar);
    modes_->setObjectName(QStringLiteral("modePicker"));
    modes_->setAccessibleName(tr("View"));
    for (const SpaceMode mode : SpaceModes::allCases()) {
        // The hint names the Ctrl+number keys that buildShortcuts binds by position in allCases.
        modes_->segment(modeIndex(mode))->setToolTip(titleOf(mode) + tr(" · Ctrl+1–Ctrl+7 switch views"));
    }
    connect(modes_, &SegmentedControl::activated, this,
            [this](int index) { setMode(SpaceModes::allCases()[static_cast<std::size_t>(index)]); });
    row->addWidget(modes_);
    row->addStretch(1);

    filterField_ = new FilterField(bar);
    filterField_->setObjectName(QStringLiteral("filter"));
    filterField_->setPlaceholderText(tr("Filter This Folder"));
    filterField_->setAccessibleName(tr("Filter This Folder"));
    filterField_->setClearButtonEnabled(true);
    // An empty icon holds the field's leading slot until tintSymbols fills it in.
    filterIcon_ = filterField_->addAction(QIcon(), QLineEdit::LeadingPosition);
    // Hidden in the modes without a filter, it keeps its place, so the switcher never
    // moves under the pointer while the modes are clicked through.
    QSizePolicy keepPlace = filterField_->sizePolicy();
    // The field keeps its space when hidden, so the segments to its left never move as modes
    // without a filter are picked.
    keepPlace.setRetainSizeWhenHidden(true);
    filterField_->setSizePolicy(keepPlace);
    // Every keystroke redraws the current renderer through setFilter.
    connect(filterField_, &QLineEdit::textChanged, this, [this](const QString& text) { setFilter(text); });
    row->addWidget(filterField_);

    colorByTypeButton_ = new QToolButton(bar);
    colorByTypeButton_->setObjectName(QStringLiteral("colorByType"));
    colorByTypeButton_->setText(tr("Colour by Type"));
    colorByTypeButton_->setAccessibleName(tr("Colour by Type"));
    colorByTypeButton_->setAutoRaise(true);
    const int symbolSide = TypeScale::atLeastPixels(symbolSize);
    colorByTypeButton_->setIconSize(QSize(symbolSide, symbolSide));
    colorByTypeButton_->setCheckable(true);
    colorByTypeButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    // Must run after the filter action exists and the icon size is set, because it reads that size
    // and sets both icons.
    tintSymbols();
    colorByTypeButton_->setToolTip(tr("Colour each item by what fills it most: video, images, developer files…"));
    // toggled also fires when refreshToolbar sets the checked state. setColorByType then returns
    // at once, since the value already matches.
    connect(colorByTypeButton_, &QToolButton::toggled, this, [this](bool on) { setColorByType(on); });
    row->addWidget(colorByTypeButton_);

    inspectorButton_ =
        toolButton(QStringLiteral("inspectorToggle"), QStringLiteral("sidebar.trailing"), tr("Inspector"), bar);
    inspectorButton_->setCheckable(true);
    // The same applies here: a toggle that comes from refreshToolbar finds showInspector_ already
    // equal and changes nothing.
    connect(inspectorButton_, &QToolButton::toggled, this, [this](bool on) { setShowInspector(on); });
    row->addWidget(inspectorButton_);
}

void SpaceMapPage::tintSymbols() {
    const QColor tint = Colors::secondaryText(palette());
    const int side = colorByTypeButton_->iconSize().width();
    colorByTypeButton_->setIcon(QIcon(Icons::pixmap(QStringLiteral("paintpalette"), side, tint, devicePixelRatioF())));
    filterIcon_->setIcon(QIcon(Icons::pixmap(QStringLiteral("magnifyingglass"), side, tint, devicePixelRatioF())));
}

void SpaceMapPage::changeEvent(QEvent* event) {
    // Skips tinting while the toolbar's buttons do not exist yet.
    if (event->type() == QEvent::PaletteChange && colorByTypeButton_) tintSymbols();
    QWidget::changeEvent(event);
}

void SpaceMapPage::refreshToolbar() {
    back_->setEnabled(model_.canGoBack());
    forward_->setEnabled(model_.canGoForward());
    modes_->setCurrentIndex(modeIndex(mode_));
    const bool filtering = SpaceModes::supportsFilter(mode_);
    filterField_->setVisible(filtering);
    // Written only when it differs, so a refresh does not rewrite the field under the user's
    // cursor.
    if (filterField_->text() != filter_) filterField_->setText(filter_);
    colorByTypeButton_->setEnabled(SpaceModes::supportsColorByType(mode_));
    if (colorByTypeButton_->isChecked() != colorByType_) colorByTypeButton_->setChecked(colorByType_);
    if (inspectorButton_->isChecked() != showInspector_) inspectorButton_->setChecked(showInspector_);
    inspectorButton_->setToolTip(showInspector_ ? tr("Hide Inspector (Ctrl+Alt+I)")
                                                : tr("Show Inspector (Ctrl+Alt+I)"));
}

void SpaceMapPage::buildShortcuts() {
    auto bind = [this](const QKeySequence& keys, std::function<void()> action) {
        auto* shortcut = new QShortcut(keys, this);
        // A window context lets the keys work from anywhere in the page's window, not only while
        // the page has focus.
        shortcut->setContext(Qt::WindowShortcut);
        connect(shortcut, &QShortcut::activated, this, std::move(action));
        return shortcut;
    };
    // In the list, the selection is a row: the keys that act on it show it first when it
    // is out of view.
    const auto selectedRow = [this] {
        // A linear search for the selected url among the list's rows. It gives an invalid index
        // when nothing is selected or the item is filtered out.
        const std::vector<FolderSize>& rows = list_->rows()->items();
        for (std::size_t i = 0; selected_ && i < rows.size(); ++i) {
            if (rows[i].url == selected_->url) return list_->rows()->index(static_cast<int>(i));
        }
        return QModelIndex();
    };
    bind(QKeySequence(Qt::CTRL | Qt::Key_BracketLeft), [this] { model_.mapBack(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_BracketRight), [this] { model_.mapForward(); });
    bind(QKeySequence(Qt::CTRL | Qt::Key_Up), [this] { model_.mapUp(); });
    QShortcut* openSelected = bind(QKeySequence(Qt::CTRL | Qt::Key_Down), [this] {
        if (selected_) open(*selected_);
    });
    KeyboardFocus::setActsOnRow(openSelected, list_, selectedRow);
    bind(QKeySequence(Qt::CTRL | Qt::ALT | Qt::Key_I), [this] { setShowInspector(!showInspector_); });
    QShortcut* stageSelected = bind(QKeySequence(Qt::CTRL | Qt::Key_Backspace), [this] { stageSelection(); });
    KeyboardFocus::setActsOnRow(stageSelected, list_, selectedRow);
    const auto& all = SpaceModes::allCases();
    for (std::size_t i = 0; i < all.size(); ++i) {
        const SpaceMode mode = all[i];
        // Ctrl+1 upward follow the allCases order, so each key matches the segment in the same
        // position.
        bind(QKeySequence(Qt::CTRL | static_cast<Qt::Key>(Qt::Key_1 + static_cast<int>(i))),
             [this, mode] { setMode(mode); });
    }
}

// ---- The item menu -----------------------------------------------------------------------

void SpaceMapPage::fillMenu(QMenu& menu, const FolderSize& item) {
    const QString path = QString::fromStdString(item.url);
    // The actions capture copies of the path and the item, because the menu lives on after the
    // item reference it was filled from.
    const std::string file = item.url;
    // Only folders get Open, since opening a file would merely select it.
    if (item.isFolder) menu.addAction(tr("Open"), this, [this, item] { open(item); });
    menu.addAction(tr("Show in Files"), this, [file] { FileCommands::reveal(file); });
    menu.addAction(tr("Quick Look"), this, [file] { FileCommands::quickLook(file); });
    menu.addSeparator();
    menu.addAction(tr("Add to Cleanup List"), this,
                   [this, item] { model_.stage(item.url, item.bytes, QString::fromLatin1(stageSource)); });
    menu.addAction(tr("Move to Drive…"), this, [this, item] { model_.archive({item.url}); });
    // Compress is offered only for paths that CompressModel counts as media.
    if (CompressModel::isMedia(path)) {
        menu.addAction(tr("Compress…"), this, [this, item] { model_.sendToCompress({item.url}); });
    }
    menu.addSeparator();
    menu.addAction(tr("Copy Path"), this, [file] { FileCommands::copyPath(file); });
}

void SpaceMapPage::showMenu(const FolderSize& item, const QPoint& globalPosition) {
    auto* menu = new QMenu(this);
    // popup does not block, so the menu deletes itself when it closes instead of waiting for the
    // page to go.
    menu->setAttribute(Qt::WA_DeleteOnClose);
    fillMenu(*menu, item);
    menu->popup(globalPosition);
}

// ---- Loads ---------------------------------------------------------------------------------

void SpaceMapPage::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loads run only while the page is visible, so showing it catches up on whatever changed while
    // it was hidden.
    startLoad();
}

void SpaceMapPage::hideEvent(QHideEvent* event) {
    // Whatever is still computing belongs to a page that is not on show: drop it.
    ++loadGeneration_;
    // Clearing the key makes the next startLoad run even with unchanged state, since the dropped
    // load's results will never be applied.
    loadKey_.clear();
    QWidget::hideEvent(event);
}

void SpaceMapPage::startLoad() {
    // A hidden page loads nothing; showEvent starts the load later.
    if (!isVisible()) return;
    const ExplorerModel::Index index = model_.index();
    const std::string key = SpaceExtras::loadKey(mode_, model_.mapPath(), model_.indexGeneration(), colorByType_);
    // Same mode, folder, index generation and colouring as the last load: there is nothing new to
    // compute.
    if (key == loadKey_) return;
    loadKey_ = key;
    // Every load takes a new generation, and each callback applies its result only while that
    // generation is still the latest. An older, slower load therefore cannot overwrite a newer
    // one.
    const std::uint64_t generation = ++loadGeneration_;
    const std::string folder = model_.mapPath().empty() ? std::string() : model_.mapPath().back();
    // Another folder's rings never stand under this folder's name while its own load.
    if (folder != segmentsFolder_ && !segments_.empty()) {
        segments_.clear();
        refresh();
    }
    // The key and generation are already taken, so even a load with no index or no folder makes
    // earlier pending results stale.
    if (!index || model_.mapPath().empty()) return;
    // The background work gets its own copy of the first maxItems items instead of reading
    // mapItems_, which the main thread may replace.
    std::vector<FolderSize> firstItems(
        mapItems_.begin(),
        mapItems_.begin() + static_cast<std::ptrdiff_t>(std::min(mapItems_.size(), SpaceExtras::maxItems)));

    if (SpaceExtras::wantsKinds(mode_, colorByType_)) {
        runInBackground(
            this, [index, firstItems] { return SpaceExtras::kinds(*index, firstItems); },
            [this, generation](std::unordered_map<std::string, FileKind> kinds) {
                // The result of a load that has been superseded, or of one from before a hide, is
                // dropped.
                if (generation != loadGeneration_) return;
                kinds_ = std::move(kinds);
                refresh();
                emit extrasApplied();
            });
    }
    // wantsKinds holds only for the treemap and bubbles, so no load starts both a kinds task and
    // one of the tasks below.
    if (mode_ == SpaceMode::sunburst || mode_ == SpaceMode::flame) {
        runInBackground(
            this, [index, folder] { return Partition::layout(*index, folder, partitionDepth); },
            [this, generation, folder](std::vector<PartitionSegment> segments) {
                if (generation != loadGeneration_) return;
                segments_ = std::move(segments);
                // Records which folder these rings belong to, for the stale-ring check earlier in
                // startLoad.
                segmentsFolder_ = folder;
                refresh();
                emit extrasApplied();
            });
    } else if (mode_ == SpaceMode::age) {
        runInBackground(
            this, [index, firstItems] { return SpaceExtras::ages(*index, firstItems); },
            [this, generation](std::unordered_map<std::string, Date> ages) {
                if (generation != loadGeneration_) return;
                ages_ = std::move(ages);
                refresh();
                emit extrasApplied();
            });
    }
}

}  // namespace korvane
