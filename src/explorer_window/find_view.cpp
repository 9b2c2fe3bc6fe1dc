/*
 * Builds the Find page: a filter bar whose pickers write into the ExplorerModel, a stack that
 * switches between the results table and an empty state, and a bottom bar of commands on the
 * highlighted result. Changes to the query, the filters or the index are folded into one text key.
 * Only a changed key restarts a single-shot timer, whose timeout asks the model to search, and
 * only while the page is visible. When the model reports results they are loaded into
 * FindResultsModel and the remembered path is highlighted again if it is among them. refreshing_
 * silences the selection handlers while the page itself moves the current row.
 */
#include "explorer_window/find_view.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QKeyEvent>
#include <QLocale>
#include <QMenu>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QTreeView>
#include <QVBoxLayout>

#include "compress/compress_model.h"
#include "explorer/explorer_model.h"
#include "explorer_window/delete_key.h"
#include "explorer_window/find_results_model.h"
#include "explorer_window/find_row_delegate.h"
#include "ui/bar_row.h"
#include "ui/bottom_bar.h"
#include "ui/divider.h"
#include "ui/empty_state.h"
#include "ui/file_commands.h"
#include "ui/fitting_stack.h"
#include "ui/flow_row.h"
#include "ui/keyboard_focus.h"
#include "ui/layout_clear.h"
#include "ui/quick_look.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"
#include "ui/wrapping_check_box.h"

namespace korvane {

namespace {

// The kind's raw value, read as UTF-8, is both the picker's text and its part of the search key.
QString kindName(FileKind kind) {
    return QString::fromUtf8(kind.rawValue().data(), static_cast<int>(kind.rawValue().size()));
}

QLabel* smallLabel(const QString& text, QWidget* parent) {
    auto* label = new TextLabel(text, TextStyle::callout, Tone::primary, parent);
    return label;
}

}  // namespace

FindView::FindView(ExplorerModel& model, QWidget* parent)
    : QWidget(parent), model_(model), results_(new FindResultsModel(model.home(), this)) {
    setObjectName(QStringLiteral("findPage"));
    // Restarting the single-shot timer on each change folds a burst of typing into one search,
    // made searchDelay after the last change.
    wait_.setSingleShot(true);
    wait_.setInterval(searchDelay);
    connect(&wait_, &QTimer::timeout, this, [this] { model_.search(); });

    table_ = new QTreeView(this);
    table_->setObjectName(QStringLiteral("findTable"));
    table_->setModel(results_);
    // The delegate is parented to the table, so it lives exactly as long as the view.
    table_->setItemDelegate(new FindRowDelegate(table_));
    table_->setRootIsDecorated(false);
    table_->setUniformRowHeights(true);
    table_->setAlternatingRowColors(true);
    table_->setSortingEnabled(true);
    table_->setSelectionMode(QAbstractItemView::SingleSelection);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    // The keyboard's ring goes round the whole row, as the selection does.
    table_->setAllColumnsShowFocus(true);
    table_->setFrameShape(QFrame::NoFrame);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->setAccessibleName(tr("Results"));
    // With sorting enabled, the header's indicator drives the model's sort. Setting it to size,
    // descending, matches the model's starting order.
    table_->header()->setSortIndicator(FindResultsModel::size, Qt::DescendingOrder);
    table_->header()->setStretchLastSection(false);
    table_->header()->setSectionResizeMode(FindResultsModel::name, QHeaderView::Stretch);
    table_->header()->setSectionResizeMode(FindResultsModel::where, QHeaderView::Stretch);
    // Size keeps a fixed 90-pixel column; Name and Where share the rest of the width.
    table_->header()->setSectionResizeMode(FindResultsModel::size, QHeaderView::Fixed);
    table_->header()->setMinimumSectionSize(TypeScale::pixels(70));
    table_->header()->resizeSection(FindResultsModel::size, TypeScale::pixels(90));
    // Lets eventFilter catch plain Space on the table for Quick Look.
    table_->installEventFilter(this);
    connect(table_, &QWidget::customContextMenuRequested, this, [this](const QPoint& at) {
        const QModelIndex index = table_->indexAt(at);
        if (!index.isValid()) return;
        // The row is copied, so the menu's actions keep a valid item even if the results change
        // while the menu is open.
        const FolderSize item = results_->rowAt(index.row());
        QMenu menu(this);
        fillMenu(menu, item);
        menu.exec(table_->viewport()->mapToGlobal(at));
    });
    connect(table_, &QAbstractItemView::doubleClicked, this,
            [this](const QModelIndex& index) { FileCommands::open(results_->rowAt(index.row()).url); });
    connect(table_->selectionModel(), &QItemSelectionModel::currentRowChanged, this, [this](const QModelIndex& index) {
        // Ignored while showResults resets the rows and moves the highlight itself.
        if (refreshing_) return;
        // An invalid current index leaves the remembered path in place, so it can be highlighted
        // again later.
        if (index.isValid()) selection_ = results_->rowAt(index.row()).url;
        refreshSelection();
    });
    // A click on the row already current changes no row, yet it is the user's pick.
    connect(table_, &QAbstractItemView::pressed, this, [this](const QModelIndex& index) {
        // Only a press on the row already highlighted is handled here; a press on any other row
        // reaches currentRowChanged instead.
        if (!index.isValid() || !table_->selectionModel()->isRowSelected(index.row())) return;
        selection_ = results_->rowAt(index.row()).url;
        refreshSelection();
    });
    // Ctrl+click or Ctrl+Space takes the highlight off a row and leaves it current: then
    // nothing is picked, now and when new results hold that file again.
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        if (refreshing_) return;
        const QModelIndexList rows = table_->selectionModel()->selectedRows();
        if (rows.isEmpty()) {
            selection_.reset();
        } else {
            // Selection is single and by rows, so the front entry is the only row.
            selection_ = results_->rowAt(rows.front().row()).url;
        }
        refreshSelection();
    });

    emptyHolder_ = new QWidget(this);
    emptyHolder_->setObjectName(QStringLiteral("findEmpty"));
    emptyHolder_->setAutoFillBackground(true);
    // The holder owns this layout; refreshEmptyState swaps its content through refillLayout.
    new QVBoxLayout(emptyHolder_);
    emptyHolder_->layout()->setContentsMargins(0, 0, 0, 0);
    // The table is added first, so it is the stack's starting page.
    stack_ = new FittingStack(this);
    stack_->addWidget(table_);
    stack_->addWidget(emptyHolder_);

    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    column->addWidget(filterBar());
    column->addWidget(new Divider(Qt::Horizontal, this));
    column->addWidget(stack_, 1);
    column->addWidget(bottomBar());

    // Query, filter and index changes all go through inputsChanged, which searches only when the
    // combined key differs.
    connect(&model_, &ExplorerModel::queryChanged, this, &FindView::inputsChanged);
    connect(&model_, &ExplorerModel::findFiltersChanged, this, &FindView::inputsChanged);
    connect(&model_, &ExplorerModel::findFiltersChanged, this, &FindView::refreshFilters);
    connect(&model_, &ExplorerModel::indexChanged, this, &FindView::inputsChanged);
    connect(&model_, &ExplorerModel::resultsChanged, this, &FindView::showResults);
    // The empty state also follows searching, the query and the filters, so it reflects the inputs
    // before the next search answers.
    connect(&model_, &ExplorerModel::isSearchingChanged, this, &FindView::refreshEmptyState);
    connect(&model_, &ExplorerModel::queryChanged, this, &FindView::refreshEmptyState);
    connect(&model_, &ExplorerModel::findFiltersChanged, this, &FindView::refreshEmptyState);
    // Sets the pickers from the model, then loads any results the model already holds.
    refreshFilters();
    showResults();
}

QWidget* FindView::filterBar() {
    auto* bar = new QWidget(this);
    bar->setObjectName(QStringLiteral("scopeBar"));
    bar->setAutoFillBackground(true);
    // The pickers on one line, the switch on the next where the page is narrow.
    auto* row = new BarRow(bar);
    row->setContentsMargins(16, 8, 16, 8);
    row->setSpacing(14);
    const QFont small = TypeScale::font(TextStyle::callout);
    auto picker = [&](const QString& title, const QString& name) {
        auto* combo = new QComboBox(bar);
        combo->setObjectName(name);
        combo->setFont(small);
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
        combo->setAccessibleName(title);
        auto* pair = new QHBoxLayout;
        pair->setSpacing(6);
        pair->addWidget(smallLabel(title, bar));
        pair->addWidget(combo);
        row->addLayout(pair);
        return combo;
    };
    kind_ = picker(tr("Kind"), QStringLiteral("kind"));
    // Data -1 stands for no kind; the separator goes at index 1, under that entry.
    kind_->addItem(tr("Any Kind"), -1);
    kind_->insertSeparator(1);
    // Each entry carries the kind's integer value, which the activated handler turns back into a
    // FileKind.
    for (FileKind kind : FileKind::allCases()) kind_->addItem(kindName(kind), static_cast<int>(kind));
    minSize_ = picker(tr("Size"), QStringLiteral("minSize"));
    // Stored as qlonglong so refreshFilters' findData can match the model's minimum size.
    minSize_->addItem(tr("Any Size"), QVariant::fromValue<qlonglong>(0));
    minSize_->addItem(tr("Over 1 MB"), QVariant::fromValue<qlonglong>(1'000'000));
    minSize_->addItem(tr("Over 100 MB"), QVariant::fromValue<qlonglong>(100'000'000));
    minSize_->addItem(tr("Over 1 GB"), QVariant::fromValue<qlonglong>(1'000'000'000));
    within_ = picker(tr("Changed"), QStringLiteral("changed"));
    // -1 means any time; the other entries are day counts handed to the model.
    within_->addItem(tr("Any Time"), -1);
    within_->addItem(tr("Today"), 1);
    within_->addItem(tr("This Week"), 7);
    within_->addItem(tr("This Month"), 30);
    within_->addItem(tr("This Year"), 365);
    row->addStretch(1);
    // The switch's words wrap when the window is too narrow for the bar on one line.
    inMapFolder_ = new WrappingCheckBox(tr("Only in the Space Map's folder"), bar);
    inMapFolder_->setObjectName(QStringLiteral("inMapFolder"));
    inMapFolder_->setFont(small);
    row->addWidget(inMapFolder_);

    // activated fires only on a user's pick, not when refreshFilters calls setCurrentIndex, so
    // syncing the pickers never writes back into the model.
    connect(kind_, &QComboBox::activated, this, [this] {
        const int value = kind_->currentData().toInt();
        model_.setFindKind(value < 0 ? std::nullopt : std::optional<FileKind>(static_cast<FileKind::Value>(value)));
    });
    connect(minSize_, &QComboBox::activated, this,
            [this] { model_.setFindMinSize(minSize_->currentData().toLongLong()); });
    connect(within_, &QComboBox::activated, this, [this] {
        const int value = within_->currentData().toInt();
        model_.setFindWithinDays(value < 0 ? std::nullopt : std::optional<int>(value));
    });
    connect(inMapFolder_, &QCheckBox::toggled, this, [this](bool on) {
        // toggled also fires when refreshFilters calls setChecked; the comparison keeps that from
        // writing the same value back.
        if (on != model_.findInMapFolder()) model_.setFindInMapFolder(on);
    });
    return bar;
}

QWidget* FindView::bottomBar() {
    auto* bar = new BottomBar(nullptr, this);
    status_ = new TextLabel(QString(), TextStyle::callout, Tone::secondary, bar);
    status_->setObjectName(QStringLiteral("status"));
    bar->row()->addWidget(status_);
    bar->row()->addStretch(1);
    reveal_ = new QPushButton(tr("Show in Files"), bar);
    reveal_->setObjectName(QStringLiteral("reveal"));
    // Ctrl+R reveals and Ctrl+Y previews; the cleanup button uses the shared delete-command key.
    reveal_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_R));
    preview_ = new QPushButton(tr("Quick Look"), bar);
    preview_->setObjectName(QStringLiteral("quickLook"));
    preview_->setShortcut(QKeySequence(Qt::CTRL | Qt::Key_Y));
    stage_ = new QPushButton(tr("Add to Cleanup List"), bar);
    stage_->setObjectName(QStringLiteral("stage"));
    stage_->setShortcut(deleteCommandKey());
    for (QPushButton* button : {reveal_, preview_, stage_}) {
        bar->row()->addWidget(button);
        // Each acts on the highlighted result, which the key then shows first if it is out
        // of view.
        KeyboardFocus::setActsOnRow(button, table_, [this] {
            const QModelIndexList rows = table_->selectionModel()->selectedRows();
            return rows.isEmpty() ? QModelIndex() : rows.front();
        });
    }
    connect(reveal_, &QPushButton::clicked, this, &FindView::revealSelected);
    connect(preview_, &QPushButton::clicked, this, &FindView::previewSelected);
    connect(stage_, &QPushButton::clicked, this, &FindView::addSelectedToList);
    return bar;
}

// Joins every search input with '|' and adds the index generation, so a new index gives a new key
// even when the inputs are the same. Query "foo", any kind, any size, any time, switch off and
// generation 3 give "foo||0|-1|false|3".
QString FindView::searchKey() const {
    return model_.query() + QLatin1Char('|') + (model_.findKind() ? kindName(*model_.findKind()) : QString()) +
           QLatin1Char('|') + QString::number(model_.findMinSize()) + QLatin1Char('|') +
           QString::number(model_.findWithinDays().value_or(-1)) + QLatin1Char('|') +
           (model_.findInMapFolder() ? QStringLiteral("true") : QStringLiteral("false")) + QLatin1Char('|') +
           QString::number(model_.indexGeneration());
}

// A query of only spaces doesn't count, and the map-folder switch alone doesn't count as
// filtering.
bool FindView::isFiltering() const {
    return !model_.query().trimmed().isEmpty() || model_.findKind() || model_.findMinSize() > 0 ||
           model_.findWithinDays();
}

std::optional<FolderSize> FindView::selected() const {
    // The highlighted row is the one acted on; the stored path only brings the highlight
    // back when new results hold it again.
    const QModelIndexList rows = table_->selectionModel()->selectedRows();
    // Guards against a selected row past the end of the current results.
    if (rows.isEmpty() || rows.front().row() >= results_->rowCount()) return std::nullopt;
    return results_->rowAt(rows.front().row());
}

void FindView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Recording the key and starting the timer makes every showing search once, which covers
    // inputs that changed while the page was hidden.
    lastKey_ = searchKey();
    wait_.start();
}

void FindView::hideEvent(QHideEvent* event) {
    // Stops a pending search so it doesn't run while the page is hidden.
    wait_.stop();
    QWidget::hideEvent(event);
}

void FindView::inputsChanged() {
    const QString key = searchKey();
    if (key == lastKey_) return;
    lastKey_ = key;
    // While hidden, only the key is recorded; showEvent searches when the page comes back.
    if (isVisible()) wait_.start();
}

void FindView::showResults() {
    // Set so the reset and the re-highlight below don't overwrite or clear selection_ through the
    // selection handlers.
    refreshing_ = true;
    results_->setResults(model_.results());
    // The stored selection stays; it shows again when a result has its path.
    if (selection_) {
        const int row = results_->rowOf(*selection_);
        // In single, row-wise selection, making the row current also highlights it.
        if (row >= 0) table_->setCurrentIndex(results_->index(row, 0));
    }
    refreshing_ = false;
    const std::size_t count = model_.results().size();
    // The count is written in the user's locale, for example "1,234 results · …".
    status_->setFullText(count > 0 ? QLocale().toString(static_cast<qulonglong>(count)) +
                                         tr(" results · Ctrl+R reveals · Space previews")
                                   : tr("Searches every indexed name, including hidden folders."));
    refreshSelection();
    refreshEmptyState();
}

void FindView::refreshFilters() {
    const auto kind = model_.findKind();
    kind_->setCurrentIndex(kind_->findData(kind ? static_cast<int>(*kind) : -1));
    // max(0, …) falls back to the first entry when the model's value is not among the presets: a
    // minimum of 5 MB shows "Any Size".
    minSize_->setCurrentIndex(std::max(0, minSize_->findData(QVariant::fromValue<qlonglong>(model_.findMinSize()))));
    within_->setCurrentIndex(std::max(0, within_->findData(model_.findWithinDays().value_or(-1))));
    inMapFolder_->setChecked(model_.findInMapFolder());
}

void FindView::refreshSelection() {
    const auto item = selected();
    reveal_->setEnabled(item.has_value());
    preview_->setEnabled(item.has_value());
    // Adding to the cleanup list is enabled only when the model accepts staging this path.
    stage_->setEnabled(item && model_.canStage(item->url));
}

void FindView::refreshEmptyState() {
    // While a search runs, the table stays up even if it is empty.
    const bool empty = model_.results().empty() && !model_.isSearching();
    if (!empty) {
        stack_->setCurrentWidget(table_);
        return;
    }
    // The state follows the inputs at once, not only the next search's answer; it is made
    // again only when its text changes (a preset's click may be what changed it).
    const bool filtering = isFiltering();
    // With no filtering the text is empty, and that empty text identifies the presets state.
    const QString shown = filtering
                              ? (model_.query().isEmpty()
                                     ? tr("Nothing matches these filters.")
                                     : tr("Nothing matches \u201C") + model_.query() + tr("\u201D with these filters."))
                              : QString();
    // emptyShown_ starts unset, so the first call always builds the state.
    if (emptyShown_ && *emptyShown_ == shown) {
        stack_->setCurrentWidget(emptyHolder_);
        return;
    }
    emptyShown_ = shown;
    QLayout* holder = emptyHolder_->layout();
    refillLayout(holder, [&] {
        EmptyState* state = nullptr;
        if (!filtering) {
            auto* presets = new QWidget;
            // One line where the page has room for it, more lines where it has not.
            auto* row = new FlowRow(8, 8, presets);
            // Each preset sets one model input; the model's change signal then starts the search
            // and refreshes this state.
            const std::vector<std::pair<QString, std::function<void()>>> buttons = {
                {tr("Files over 1 GB"), [this] { model_.setFindMinSize(1'000'000'000); }},
                {tr("Videos"), [this] { model_.setFindKind(FileKind::video); }},
                {tr("Disk images"), [this] { model_.setQuery(QStringLiteral("ext:iso ext:img")); }},
                {tr("node_modules"), [this] { model_.setQuery(QStringLiteral("node_modules")); }},
                {tr("Changed today"), [this] { model_.setFindWithinDays(1); }},
            };
            for (const auto& [title, action] : buttons) {
                auto* button = new QPushButton(title, presets);
                button->setObjectName(QStringLiteral("preset"));
                connect(button, &QPushButton::clicked, this, action);
                row->addWidget(button);
            }
            state = new EmptyState(QStringLiteral("magnifyingglass"), tr("Find Anything on Your Disk"),
                                   tr("Type in the search field above, or start with one of these."), presets);
        } else {
            // shown already holds the message with the quoted query.
            state = new EmptyState(QStringLiteral("magnifyingglass"), tr("No Results"), shown);
        }
        holder->addWidget(state);
        // Shown explicitly because it is added to a holder that may already be visible.
        state->show();
        stack_->setCurrentWidget(emptyHolder_);
    });
}

void FindView::fillMenu(QMenu& menu, const FolderSize& item) {
    const QString path = QString::fromStdString(item.url);
    // The actions capture their own copies of the path, so they still work after the item
    // reference is gone.
    const std::string file = item.url;
    menu.addAction(tr("Open"), [file] { FileCommands::open(file); });
    menu.addAction(tr("Show in Files"), [file] { FileCommands::reveal(file); });
    menu.addAction(tr("Quick Look"), [file] { QuickLook::show(file); });
    if (item.isFolder) {
        const std::string url = item.url;
        // Only folders can be shown in the Space Map.
        menu.addAction(tr("Show in Space Map"), this, [this, url] { model_.showInMap(url); });
    }
    menu.addSeparator();
    const FolderSize copy = item;
    menu.addAction(tr("Add to Cleanup List"), this,
                   [this, copy] { model_.stage(copy.url, copy.bytes, QStringLiteral("Find")); });
    // Compress is offered only for paths that CompressModel counts as media.
    if (CompressModel::isMedia(path)) {
        const std::string url = item.url;
        menu.addAction(tr("Compress…"), this, [this, url] { model_.sendToCompress({url}); });
    }
    menu.addSeparator();
    menu.addAction(tr("Copy Path"), [file] { FileCommands::copyPath(file); });
}

bool FindView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == table_ && event->type() == QEvent::KeyPress) {
        const auto* key = static_cast<QKeyEvent*>(event);
        // Only Space without modifiers previews; Ctrl+Space passes on to the view, which toggles
        // the highlight.
        if (key->key() == Qt::Key_Space && key->modifiers() == Qt::NoModifier) {
            // With no highlighted row the key is not consumed and the view handles Space as usual.
            if (!selected()) return false;
            previewSelected();
            return true;
        }
    }
    return QWidget::eventFilter(watched, event);
}

void FindView::addSelectedToList() {
    // Staged with the source "Find", the same as the menu's action.
    if (const auto item = selected()) model_.stage(item->url, item->bytes, QStringLiteral("Find"));
}

void FindView::revealSelected() {
    if (const auto item = selected()) FileCommands::reveal(item->url);
}

void FindView::previewSelected() {
    if (const auto item = selected()) QuickLook::show(item->url);
}

}  // namespace korvane
