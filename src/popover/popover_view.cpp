/*
 * The popover's content, used both in the tray's popup and in the pinned panel. The constructor
 * builds the header area (pin button, HeaderView, TabBar), a stack of four empty scroll areas in
 * tab order, the selection bar and the footer. `ensureTab` builds a tab's page the first time it
 * is shown, and `setTab` moves focus out of the leaving page before switching. Model signals keep
 * the header, stats strip and footer current. The PopoverState, owned by this view, is shared by
 * CleanTab and SelectionBar. Each non-spontaneous show resets every page built so far.
 */
#include "popover/popover_view.h"

#include <QApplication>
#include <QEvent>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLocale>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <utility>

#include "app/app_model.h"
#include "platform/freedesktop_trash.h"
#include "popover/changes_view.h"
#include "popover/clean_tab.h"
#include "popover/header_view.h"
#include "popover/history_view.h"
#include "popover/pinned_panel.h"
#include "popover/popover_state.h"
#include "popover/refresher.h"
#include "popover/selection_bar.h"
#include "popover/settings_view.h"
#include "popover/space_tab.h"
#include "popover/stats_strip.h"
#include "popover/tab_bar.h"
#include "ui/bottom_bar.h"
#include "ui/card.h"
#include "ui/file_commands.h"
#include "ui/icons.h"
#include "ui/keyboard_focus.h"
#include "ui/prominent_button.h"
#include "ui/spinner.h"
#include "ui/symbol_button.h"
#include "ui/type_scale.h"
#include "ui/view_place.h"

namespace korvane {

namespace {

constexpr int indexOf(PopoverTab tab) {
    // The enum's order (clean 0 … settings 3) matches the order the constructor adds scroll areas,
    // so this value indexes both `scrollers_` and `pages_`.
    return static_cast<int>(tab);
}

}  // namespace

std::function<Date()>& PopoverView::clock() {
    // A replaceable, process-wide source of the current date. `updateHistory` reads it for `now`.
    static std::function<Date()> now = [] { return Date::now(); };
    return now;
}

// An override is used only when the whole string parses; an empty one is ignored. Otherwise the
// height is the screen's available height minus 40, capped at 660. For example, 800 gives 660 and
// 600 gives 560. With no screen the height is 660.
double PopoverView::height(const std::optional<QString>& override, std::optional<double> visibleHeight) {
    if (override && !override->isEmpty()) {
        // The whole value must read as a C-locale number: no spaces around it, and no
        // group separators ("1,000" is not a number there).
        QLocale c = QLocale::c();
        c.setNumberOptions(QLocale::RejectGroupSeparator);
        bool ok = false;
        const double value = c.toDouble(*override, &ok);
        // The trimmed check rejects values with spaces around them, such as " 500".
        if (ok && override->trimmed() == *override) return value;
    }
    // On a very short screen this can be small or negative; `windowHeight` clamps it.
    if (visibleHeight) return std::min(*visibleHeight - 40, 660.0);
    return 660;
}

int PopoverView::windowHeight(double height) {
    // NaN gives 660. Other values are clamped to 1 … QWIDGETSIZE_MAX and rounded, so 0 gives 1 and
    // 559.6 gives 560.
    if (std::isnan(height)) return 660;
    return static_cast<int>(std::lround(std::clamp(height, 1.0, static_cast<double>(QWIDGETSIZE_MAX))));
}

int PopoverView::pixelWidth() {
    return TypeScale::atLeastPixels(widthPoints);
}

double PopoverView::height() {
    std::optional<QString> override;
    // A variable that is set but empty is passed on and then ignored by `height`.
    if (qEnvironmentVariableIsSet("KORVANE_POPOVER_HEIGHT")) override = qEnvironmentVariable("KORVANE_POPOVER_HEIGHT");
    std::optional<double> visible;
    // Without a primary screen, `height` uses its fixed 660.
    if (QScreen* screen = QGuiApplication::primaryScreen()) visible = screen->availableGeometry().height();
    return height(override, visible);
}

PopoverView::PopoverView(AppModel& model, PopoverTab initialTab, bool isPinned, QWidget* parent)
    : QWidget(parent), model_(model), isPinned_(isPinned), tab_(initialTab), state_(new PopoverState(this)) {
    setObjectName(QStringLiteral("popoverView"));
    // Keys act where the focus ring is, here as in every window.
    KeyboardFocus::start();
    setFixedWidth(pixelWidth());
    // Rescan, disabled while it runs, keeps the focus near it rather than passing it to Quit.
    ViewPlace::holdFocusInPlace();
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);
    layout->addWidget(headerArea());
    pages_ = new QStackedWidget;
    pages_->setObjectName(QStringLiteral("pages"));
    // The scroll areas start empty; `ensureTab` fills one when its tab is first shown.
    for (const PopoverTab tab : allPopoverTabs) {
        auto* scroller = new QScrollArea;
        scroller->setObjectName(QStringLiteral("scroller") + PopoverTabs::title(tab));
        scroller->setFrameShape(QFrame::NoFrame);
        scroller->setWidgetResizable(true);
        scroller->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        scroller->setVerticalScrollBarPolicy(Qt::ScrollBarAsNeeded);
        scrollers_[indexOf(tab)] = scroller;
        // The filter catches each viewport's resize so the page can follow its width.
        scroller->viewport()->installEventFilter(this);
        pages_->addWidget(scroller);
    }
    layout->addWidget(pages_, 1);
    selectionBar_ = new SelectionBar(model_, *state_);
    layout->addWidget(selectionBar_);
    layout->addWidget(footer());
    // The bar shows or hides as ticks come and go, but only on the Clean tab.
    connect(selectionBar_, &SelectionBar::hasSelectionChanged, this, &PopoverView::updateSelectionBar);

    connect(&model_, &AppModel::statusChanged, this, &PopoverView::updateHeader);
    connect(&model_, &AppModel::rowsChanged, this, &PopoverView::updateHeader);
    connect(&model_, &AppModel::settingsChanged, this, &PopoverView::updateHeader);
    connect(&model_, &AppModel::settingsChanged, this, &PopoverView::updateStrip);
    // Only the footer follows scanning, because only its rescan control changes with it.
    connect(&model_, &AppModel::scanningChanged, this, &PopoverView::updateFooter);

    auto* settingsKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Comma), this);
    connect(settingsKey, &QShortcut::activated, this,
            [this] { setTab(PopoverTab::settings, Qt::ShortcutFocusReason); });
    // Shift+Tab arrives as Backtab; Tab with Shift is taken too, as Qt's own tab widgets take it.
    const std::pair<QList<QKeySequence>, int> cycles[] = {
        {{QKeySequence(Qt::CTRL | Qt::Key_Tab), QKeySequence(Qt::CTRL | Qt::Key_PageDown)}, 1},
        {{QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Backtab), QKeySequence(Qt::CTRL | Qt::SHIFT | Qt::Key_Tab),
          QKeySequence(Qt::CTRL | Qt::Key_PageUp)},
         -1},
    };
    // Each cycle shortcut steps one tab forward or back via `TabBar::cycled`.
    for (const auto& [keys, steps] : cycles) {
        auto* cycle = new QShortcut(this);
        cycle->setKeys(keys);
        connect(cycle, &QShortcut::activated, this,
                [this, steps] { setTab(TabBar::cycled(tab_, steps), Qt::ShortcutFocusReason); });
    }
    auto* quitKey = new QShortcut(QKeySequence(Qt::CTRL | Qt::Key_Q), this);
    // Ctrl+Q quits at once, while the Quit button's connection is queued.
    connect(quitKey, &QShortcut::activated, qApp, &QCoreApplication::quit);

    // These run after `headerArea` and `footer` have set the members they use. The initial tab's
    // page is built before the stack shows it.
    updateHeader();
    updateStrip();
    updateFooter();
    ensureTab(tab_);
    pages_->setCurrentIndex(indexOf(tab_));
    updateSelectionBar();
}

PopoverView::~PopoverView() = default;

QWidget* PopoverView::headerArea() {
    headerArea_ = new QWidget;
    headerArea_->setObjectName(QStringLiteral("headerArea"));
    auto* layout = new QVBoxLayout(headerArea_);
    layout->setContentsMargins(16, 16, 16, 12);
    layout->setSpacing(12);
    // Inside the panel the button unpins; in the popup it pins.
    pin_ = new SymbolButton(isPinned_ ? QStringLiteral("pin.slash") : QStringLiteral("pin"), 15);
    // The title's size, beside a small title smaller too.
    pin_->setSymbolPixels(TypeScale::pixels(15));
    pin_->setObjectName(QStringLiteral("pinButton"));
    const QString tip = isPinned_ ? QStringLiteral("Unpin and close (Esc)")
                                  : QStringLiteral("Pin as a floating window that stays open");
    pin_->setToolTip(tip);
    pin_->setAccessibleName(tip);
    // The lambda copies `isPinned_` and a model pointer, so it never touches this view, which
    // `PinnedPanel::close` may have deleted.
    connect(pin_, &SymbolButton::clicked, this, [this] {
        // The panel may take this very view away; act after the click is done.
        QMetaObject::invokeMethod(
            qApp,
            [pinned = isPinned_, model = &model_] {
                if (pinned) {
                    PinnedPanel::close();
                } else {
                    PinnedPanel::show(*model);
                }
            },
            Qt::QueuedConnection);
    });
    header_ = new HeaderView(pin_);
    layout->addWidget(header_);
    tabBar_ = new TabBar(tab_);
    // Arrows select with the focus on the bar already, so the focus moves only at a click.
    connect(tabBar_, &TabBar::selected, this, [this](PopoverTab tab) { setTab(tab, Qt::MouseFocusReason); });
    layout->addWidget(tabBar_);
    return headerArea_;
}

QWidget* PopoverView::footer() {
    auto* bar = new BottomBar;
    bar->setObjectName(QStringLiteral("footer"));
    QHBoxLayout* row = bar->row();
    auto* explorer = new ProminentButton(QStringLiteral("Open Explorer"));
    explorer->setObjectName(QStringLiteral("openExplorer"));
    explorer->setIcon(Icons::icon(QStringLiteral("macwindow")));
    explorer->setToolTip(QStringLiteral("Space map, old files, duplicates, apps and more"));
    connect(explorer, &QPushButton::clicked, this, [this] {
        // The popup closes before the explorer opens; a pinned panel stays. An unset
        // `showExplorerWindow` does nothing.
        if (!isPinned_) PinnedPanel::closeMenuBarWindow();
        if (model_.showExplorerWindow) model_.showExplorerWindow();
    });
    row->addWidget(explorer);

    auto* rescan = Layouts::row(6);
    rescan->setObjectName(QStringLiteral("rescan"));
    // `updateFooter` later finds the spinner and button inside this row by their object names, so
    // those names must stay as set here.
    rescan_ = rescan;
    auto* spinner = new Spinner(12);
    spinner->setObjectName(QStringLiteral("rescanSpinner"));
    rescan->layout()->addWidget(spinner);
    auto* button = new QPushButton;
    button->setObjectName(QStringLiteral("rescanButton"));
    button->setToolTip(QStringLiteral("Measure everything again"));
    connect(button, &QPushButton::clicked, this, [this] { model_.rescan(); });
    rescan->layout()->addWidget(button);
    row->addWidget(rescan);
    row->addStretch(1);
    auto* quit = new QPushButton(QStringLiteral("Quit"));
    quit->setObjectName(QStringLiteral("quit"));
    quit->setIcon(Icons::icon(QStringLiteral("power")));
    quit->setToolTip(QStringLiteral("Quit Korvane (Ctrl+Q)"));
    // Queued, so the click finishes before the application starts quitting.
    connect(quit, &QPushButton::clicked, qApp, &QCoreApplication::quit, Qt::QueuedConnection);
    row->addWidget(quit);
    return bar;
}

void PopoverView::updateFooter() {
    auto* spinner = rescan_->findChild<Spinner*>(QStringLiteral("rescanSpinner"));
    auto* button = rescan_->findChild<QPushButton*>(QStringLiteral("rescanButton"));
    // While scanning, the spinner shows and the button is disabled with no icon. The accessible
    // name follows whichever text is set.
    const bool scanning = model_.isScanning();
    spinner->setVisible(scanning);
    button->setEnabled(!scanning);
    button->setText(scanning ? QStringLiteral("Scanning…") : QStringLiteral("Rescan"));
    button->setIcon(scanning ? QIcon() : Icons::icon(QStringLiteral("arrow.clockwise")));
    button->setAccessibleName(button->text());
}

void PopoverView::updateHeader() {
    header_->setValues(model_.status(), model_.level(), model_.reclaimable());
}

void PopoverView::updateStrip() {
    MonitorModel* monitor = model_.explorer().monitor();
    // The strip appears only with both a monitor and the setting on. It is inserted at index 1,
    // between HeaderView and TabBar, and removed with hide then deleteLater.
    const bool wanted = monitor && model_.showSystemStats();
    if (wanted && !strip_) {
        strip_ = new StatsStrip(*monitor);
        static_cast<QVBoxLayout*>(headerArea_->layout())->insertWidget(1, strip_);
        ViewPlace::followLayout(this);
    } else if (!wanted && strip_) {
        strip_->hide();
        strip_->deleteLater();
        strip_ = nullptr;
    }
}

void PopoverView::updateSelectionBar() {
    // Visible only on the Clean tab and only while something is ticked.
    selectionBar_->setVisible(tab_ == PopoverTab::clean && selectionBar_->hasSelection());
}

void PopoverView::ensureTab(PopoverTab tab) {
    QScrollArea* scroller = scrollers_[indexOf(tab)];
    // A page that already exists is kept, so each tab is built at most once per view.
    if (scroller->widget()) return;
    auto* page = new QWidget;
    auto* layout = new QVBoxLayout(page);
    layout->setSpacing(12);
    // Only the Settings page gets a top margin; the others sit directly under the tab bar.
    layout->setContentsMargins(16, tab == PopoverTab::settings ? 16 : 0, 16, 16);
    switch (tab) {
        case PopoverTab::clean: {
            CleanTab::Services services;
            // The Trash card opens "trash:///" itself, where items can be put back.
            services.openAccessSettings = [] { AppModel::openAccessSettings(); };
            clean_ = new CleanTab(model_, *state_, std::move(services));
            layout->addWidget(clean_);
            break;
        }
        case PopoverTab::space:
            space_ = new SpaceTab(model_);
            layout->addWidget(Layouts::card(space_, 12));
            break;
        case PopoverTab::history: {
            HistoryView::Actions actions;
            actions.onClearHistory = [this] { model_.clearHistory(); };
            actions.onMarkTrashEmptied = [this] { model_.markTrashEmptied(); };
            history_ = new HistoryView(std::move(actions));
            layout->addWidget(history_);
            // The five model signals below go through the refresher's `request` rather than
            // calling `updateHistory` directly. Using `history_` as the connection context ends
            // them when the history view goes.
            historyRefresher_ = new Refresher(history_, [this] { updateHistory(); });
            const auto request = [this] { historyRefresher_->request(); };
            connect(&model_, &AppModel::historyChanged, history_, request);
            connect(&model_, &AppModel::forecastChanged, history_, request);
            connect(&model_, &AppModel::changesChanged, history_, request);
            connect(&model_, &AppModel::insightsChanged, history_, request);
            connect(&model_, &AppModel::trashChanged, history_, request);
            // The first fill happens now instead of waiting for a signal.
            updateHistory();
            break;
        }
        case PopoverTab::settings:
            settings_ = new SettingsView(model_);
            layout->addWidget(settings_);
            break;
    }
    layout->addStretch(1);
    scroller->setWidget(page);
    // Width is set here because a viewport resize may not come after a page is attached to an
    // existing viewport.
    page->setFixedWidth(scroller->viewport()->width());
    // Made after the footer, the tab's controls would come last in the Tab chain.
    ViewPlace::followLayout(this);
}

void PopoverView::updateHistory() {
    HistoryView::Values values;
    values.history = model_.history();
    values.forecastDays = model_.forecastDays();
    values.hasForecastHistory = model_.hasForecastHistory();
    values.freedThisWeek = model_.freedThisWeek();
    values.freedAllTime = model_.freedAllTime();
    values.inTrash = model_.inTrashBytes();
    values.trashBytes = model_.trashBytes();
    values.now = clock()();
    std::optional<QString> summary;
    // The summary is the first insight without a path; later ones are ignored.
    for (const auto& insight : model_.insights()) {
        if (!insight.path) {
            summary = QString::fromStdString(insight.text);
            break;
        }
    }
    // A fresh ChangesView is built on each update and handed, wrapped in a card, to the history
    // view.
    auto* changes = new ChangesView(model_.changes(), model_.changesSince(), summary, model_.home(), values.now);
    history_->setValues(std::move(values), Layouts::card(changes, 12));
}

void PopoverView::setTab(PopoverTab tab, Qt::FocusReason reason) {
    // Before the old tab goes: hidden with the focus, it would pass the focus on to the
    // new tab's first control, which may act at the next Space.
    QWidget* focus = QApplication::focusWidget();
    // Focus moves only when the tab really changes and the focus sits in a page or the selection
    // bar. Focus elsewhere, such as on the pin button, stays where it is.
    if (tab_ != tab && focus && (pages_->isAncestorOf(focus) || selectionBar_->isAncestorOf(focus))) {
        tabBar_->setFocus(reason);
    }
    if (tab_ != tab) {
        tab_ = tab;
        tabBar_->setSelection(tab);
    }
    // Re-selecting the current tab still builds its page if missing and re-checks the selection
    // bar.
    ensureTab(tab);
    pages_->setCurrentIndex(indexOf(tab));
    updateSelectionBar();
}

bool PopoverView::eventFilter(QObject* watched, QEvent* event) {
    // A tab's content is exactly as wide as its scrolling area: it wraps and elides
    // rather than running past the right edge.
    if (event->type() == QEvent::Resize) {
        // Matches the resized viewport among the four; pages not built yet are skipped.
        for (QScrollArea* scroller : scrollers_) {
            if (scroller && watched == scroller->viewport() && scroller->widget()) {
                scroller->widget()->setFixedWidth(scroller->viewport()->width());
            }
        }
    }
    return QWidget::eventFilter(watched, event);
}

void PopoverView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // The Trash may have changed while the popover was closed.
    model_.refreshTrash();
    // A window coming back from being minimised is not a new opening.
    if (event->spontaneous()) return;
    // Each opening shows what holds now, as a popover built anew would: the login item
    // read again, no waiting line, the History tab's latest records.
    if (clean_) clean_->startOver();
    if (history_) history_->startOver();
    if (settings_) settings_->startOver();
}

}  // namespace korvane
