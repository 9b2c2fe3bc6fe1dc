#include "explorer_window/explorer_view.h"

#include <QActionGroup>
#include <QApplication>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QLocale>
#include <QMenu>
#include <QPixmapCache>
#include <QPropertyAnimation>
#include <QScreen>
#include <QShortcut>
#include <QSplitter>
#include <QStackedLayout>
#include <QTimer>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <QWindow>

#include <utility>

#include "app/settings.h"
#include "cleanup/trash.h"
#include "explorer/explorer_model.h"
#include "explorer_window/explorer_pages.h"
#include "explorer_window/explorer_sidebar.h"
#include "explorer_window/scan_progress_view.h"
#include "platform/memory_relief.h"
#include "spacemap/path_bar_view.h"
#include "system/background_qt.h"
#include "ui/bottom_bar.h"
#include "ui/colors.h"
#include "ui/file_commands.h"
#include "ui/icons.h"
#include "ui/keyboard_focus.h"
#include "ui/plain_button_text.h"
#include "ui/plain_tool_tip.h"
#include "ui/spinner.h"
#include "ui/text_label.h"
#include "ui/toast.h"
#include "ui/trash_bar.h"
#include "ui/type_scale.h"
#include "ui/view_place.h"
#include "ui/window_fit.h"

namespace korvane {

namespace {

// How long after the window goes its memory is handed back: the pages it leaves for
// deletion are gone by then.
constexpr int releaseDelayMs = 1000;

// A toolbar symbol in the text colour of the window's appearance, as large as the text
// beside it.
QIcon toolIcon(const QString& symbol, const QWidget* widget) {
    return QIcon(Icons::pixmap(symbol, TypeScale::pixels(16), widget->palette().color(QPalette::WindowText),
                               widget->devicePixelRatioF()));
}

// The bars at a page's foot that hold its commands (or the space map's path); some pages
// stand a Trash bar at their foot without a bottom bar around it.
bool isFootBar(const QObject* object) {
    return qobject_cast<const BottomBar*>(object) || qobject_cast<const PathBarView*>(object) ||
           qobject_cast<const TrashBar*>(object);
}

QList<QWidget*> footBars(const QWidget* page) {
    QList<QWidget*> bars;
    for (QWidget* widget : page->findChildren<QWidget*>()) {
        if (isFootBar(widget)) bars.append(widget);
    }
    return bars;
}

// The pages, one at a time. A page fills the room it is given and never asks for more
// than its least size: its preferred height for a width (wrapped text above a list) would
// hold the window taller where the page itself would rather squeeze its list.
class PageStack : public QStackedLayout {
public:
    using QStackedLayout::QStackedLayout;
    bool hasHeightForWidth() const override { return false; }
};

QString scopeSymbol(const ScanScope& scope) {
    return scope.kind == ScanScope::Kind::home ? QStringLiteral("house") : QStringLiteral("internaldrive");
}

}  // namespace

QSize ExplorerView::openingSize() {
    return {TypeScale::atLeastPixels(1180), TypeScale::atLeastPixels(740)};
}

QSize ExplorerView::smallestSize(const QScreen* screen) {
    const QSize smallest(TypeScale::pixels(900), TypeScale::pixels(560));
    return screen ? smallest.boundedTo(WindowFit::room(*screen).size()) : smallest;
}

ExplorerView::ExplorerView(ExplorerModel& model, Settings& settings, QWidget* parent)
    : QMainWindow(parent), model_(model), settings_(settings) {
    setObjectName(QStringLiteral("explorerWindow"));
    // Keys act where the focus ring is, here as in every window.
    KeyboardFocus::start();
    setAttribute(Qt::WA_DeleteOnClose);
    // Rescan, hidden while a scan runs, and every page's own buttons disabled while they
    // work keep the focus near them rather than passing it on.
    ViewPlace::holdFocusInPlace();
    setWindowTitle(QStringLiteral("Korvane"));
    // Its size, as much of it as the screen has room for; the window that hosts the view
    // places it on its screen.
    const QSize room = QGuiApplication::primaryScreen() ? WindowFit::room(*QGuiApplication::primaryScreen()).size()
                                                        : QSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    setMinimumSize(smallestSize(nullptr).boundedTo(room));
    resize(openingSize().boundedTo(room));

    sidebar_ = new ExplorerSidebar;
    detail_ = new QWidget;
    detail_->setObjectName(QStringLiteral("detail"));
    auto* detailLayout = new QVBoxLayout(detail_);
    detailLayout->setContentsMargins(0, 0, 0, 0);
    // Each page keeps its bar of commands whole at its foot and scrolls its own content
    // where the window is too small for it, so the window never scrolls a page whole.
    auto* pages = new QWidget;
    pages->setObjectName(QStringLiteral("pages"));
    pageHolder_ = new PageStack(pages);
    pageHolder_->setContentsMargins(0, 0, 0, 0);
    pages->setAutoFillBackground(false);
    detailLayout->addWidget(pages);
    detail_->installEventFilter(this);
    auto* split = new QSplitter(Qt::Horizontal);
    split->setObjectName(QStringLiteral("split"));
    split->addWidget(sidebar_);
    split->addWidget(detail_);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setChildrenCollapsible(false);
    split->setSizes({200, 980});
    setCentralWidget(split);
    buildToolbar();

    // Hidden, but active on every page and during a scan.
    auto* refresh = new QShortcut(QKeySequence(Qt::SHIFT | Qt::CTRL | Qt::Key_R), this);
    refresh->setObjectName(QStringLiteral("refreshShortcut"));
    connect(refresh, &QShortcut::activated, this, [this] { model_.rescan(); });

    connect(sidebar_, &ExplorerSidebar::sectionChosen, this,
            [this](ExplorerSection section) { model_.setSection(section); });
    connect(&model_, &ExplorerModel::sectionChanged, this, [this] {
        sidebar_->setSection(model_.section());
        showPage();
        refreshTitle();
        refreshFindItems();
    });
    connect(&model_, &ExplorerModel::indexChanged, this, &ExplorerView::showPage);
    connect(&model_, &ExplorerModel::isIndexingChanged, this, &ExplorerView::refreshScan);
    connect(&model_, &ExplorerModel::indexStatusChanged, this, &ExplorerView::refreshScan);
    connect(&model_, &ExplorerModel::scanProgressChanged, this, &ExplorerView::refreshTitle);
    connect(&model_, &ExplorerModel::scopeChanged, this, &ExplorerView::refreshScope);
    connect(&model_, &ExplorerModel::messageChanged, this, &ExplorerView::refreshMessage);
    connect(&model_, &ExplorerModel::lastBatchChanged, this, &ExplorerView::refreshMessage);
    connect(&model_, &ExplorerModel::queueChanged, this,
            [this] { sidebar_->setBadge(static_cast<int>(model_.queue().items.size())); });
    connect(&model_, &ExplorerModel::isSearchingChanged, this, &ExplorerView::refreshFindItems);
    connect(&model_, &ExplorerModel::queryChanged, this, [this] {
        if (search_->text() != model_.query()) search_->setText(model_.query());
    });

    const QPointer<ExplorerView> self(this);
    model_.setWindowOnScreenProbe([self] { return self && self->onScreen(); });

    sidebar_->setSection(model_.section());
    sidebar_->setBadge(static_cast<int>(model_.queue().items.size()));
    search_->setText(model_.query());
    showPage();
    refreshScope();
    refreshScan();
    refreshFindItems();
    refreshMessage();
}

ExplorerView::~ExplorerView() {
    model_.setWindowOnScreenProbe([] { return false; });
    // The tray app stays all day after the window is closed. Once the pages and their
    // pictures are gone, the drawn symbols they left in the shared picture cache go too
    // (whatever is shown again draws them anew), and the heap hands the memory they took
    // back to the system, off the main thread.
    QTimer::singleShot(releaseDelayMs, qApp, [] {
        QPixmapCache::clear();
        startInBackground([] { MemoryRelief::returnFreedMemory(); });
    });
}

void ExplorerView::buildToolbar() {
    auto* bar = addToolBar(tr("Toolbar"));
    toolbar_ = bar;
    bar->setObjectName(QStringLiteral("toolbar"));
    bar->setMovable(false);
    bar->setFloatable(false);
    bar->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    bar->setContextMenuPolicy(Qt::PreventContextMenu);

    scopeButton_ = new QToolButton(bar);
    scopeButton_->setObjectName(QStringLiteral("scopeMenu"));
    scopeButton_->setPopupMode(QToolButton::InstantPopup);
    scopeButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    scopeButton_->setToolTip(tr("What to scan: your home folder, the whole system or another drive"));
    auto* scopeMenu = new QMenu(scopeButton_);
    scopeMenu->setObjectName(QStringLiteral("scopeChoices"));
    scopeButton_->setMenu(scopeMenu);
    connect(scopeMenu, &QMenu::aboutToShow, this, &ExplorerView::fillScopeMenu);
    bar->addWidget(scopeButton_);

    auto* titles = new QWidget(bar);
    auto* titleColumn = new QVBoxLayout(titles);
    titleColumn->setContentsMargins(12, 0, 12, 0);
    titleColumn->setSpacing(0);
    title_ = new TextLabel(QString(), TextStyle::headline, Tone::primary, titles);
    title_->setObjectName(QStringLiteral("windowTitle"));
    subtitle_ = new TextLabel(QString(), TextStyle::caption, Tone::secondary, titles);
    subtitle_->setObjectName(QStringLiteral("windowSubtitle"));
    titleColumn->addWidget(title_);
    titleColumn->addWidget(subtitle_);
    bar->addWidget(titles);

    auto* spacer = new QWidget(bar);
    spacer->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    bar->addWidget(spacer);

    searchSpinner_ = new Spinner(16, bar);
    searchSpinner_->setObjectName(QStringLiteral("searchSpinner"));
    searchSpinnerAction_ = bar->addWidget(searchSpinner_);
    search_ = new QLineEdit(bar);
    search_->setObjectName(QStringLiteral("searchField"));
    search_->setPlaceholderText(tr("Name, or ext:pdf"));
    search_->setAccessibleName(tr("Search"));
    search_->setClearButtonEnabled(true);
    search_->setFixedWidth(TypeScale::pixels(240));
    searchIcon_ = search_->addAction(toolIcon(QStringLiteral("magnifyingglass"), this), QLineEdit::LeadingPosition);
    connect(search_, &QLineEdit::textEdited, this, [this](const QString& text) { model_.setQuery(text); });
    searchAction_ = bar->addWidget(search_);

    scanSpinner_ = new Spinner(16, bar);
    scanSpinner_->setObjectName(QStringLiteral("scanSpinner"));
    scanSpinnerAction_ = bar->addWidget(scanSpinner_);
    rescanButton_ = new QToolButton(bar);
    rescanButton_->setObjectName(QStringLiteral("rescan"));
    rescanButton_->setText(tr("Rescan"));
    rescanButton_->setIcon(toolIcon(QStringLiteral("arrow.clockwise"), this));
    rescanButton_->setToolButtonStyle(Qt::ToolButtonTextBesideIcon);
    rescanButton_->setPopupMode(QToolButton::MenuButtonPopup);
    rescanButton_->setToolTip(tr("Update what changed (Shift+Ctrl+R); the arrow offers a full rescan"));
    auto* rescanMenu = new QMenu(rescanButton_);
    rescanMenu->setObjectName(QStringLiteral("rescanChoices"));
    QAction* update = rescanMenu->addAction(tr("Update Changes"));
    update->setObjectName(QStringLiteral("updateChanges"));
    QAction* full = rescanMenu->addAction(tr("Full Rescan"));
    full->setObjectName(QStringLiteral("fullRescan"));
    connect(update, &QAction::triggered, this, [this] { model_.rescan(); });
    connect(full, &QAction::triggered, this, [this] { model_.buildIndex(); });
    connect(rescanButton_, &QToolButton::clicked, this, [this] { model_.rescan(); });
    rescanButton_->setMenu(rescanMenu);
    rescanAction_ = bar->addWidget(rescanButton_);
}

void ExplorerView::fillScopeMenu() {
    QMenu* menu = scopeButton_->menu();
    menu->clear();
    QAction* heading = menu->addSection(tr("Scan"));
    heading->setObjectName(QStringLiteral("scanHeading"));
    auto* group = new QActionGroup(menu);
    group->setExclusive(true);
    for (const ScanScope& scope : model_.availableScopes()) {
        QAction* choice = menu->addAction(plainButtonText(QString::fromStdString(scope.title())));
        choice->setCheckable(true);
        choice->setChecked(scope == model_.scope());
        group->addAction(choice);
        // The model switches (waiting for a running scan); the menu only asks.
        connect(choice, &QAction::triggered, this, [this, scope] {
            refreshScope();
            model_.setScope(scope);
        });
    }
}

QString ExplorerView::subtitle(bool isIndexing, const ScanScope& scope, std::int64_t indexedFiles,
                               const std::optional<QString>& indexStatus) {
    const QString title = QString::fromStdString(scope.title());
    if (isIndexing) {
        return tr("Scanning ") + title + QStringLiteral(" · ") +
               QLocale().toString(static_cast<qlonglong>(indexedFiles)) + tr(" files");
    }
    if (!indexStatus) return title;
    const QString first = indexStatus->section(QStringLiteral(" · "), 0, 0);
    return title + QStringLiteral(" · ") + first;
}

QString ExplorerView::subtitle() const {
    return subtitle(model_.isIndexing(), model_.scope(), model_.indexedFiles(), model_.indexStatus());
}

void ExplorerView::showPage() {
    const ExplorerSection section = model_.section().value_or(ExplorerSection::map);
    const bool progress = ExplorerPages::needsIndex(section) && !model_.index();
    if (hasPage_ && pageSection_ == model_.section() && pageIsProgress_ == progress) return;
    QWidget* next =
        progress ? new ScanProgressView(model_) : ExplorerPages::make(section, ExplorerPageContext{model_, settings_});
    // A page's own toolbar items (its actions) stand in the window's toolbar while it shows;
    // they go with the page.
    for (QAction* action : next->actions()) toolbar_->insertAction(searchSpinnerAction_, action);
    pageHolder_->addWidget(next);
    pageHolder_->setCurrentWidget(next);
    if (page_) {
        pageHolder_->removeWidget(page_);
        delete page_;
    }
    page_ = next;
    // The page's controls were made after the sidebar's and the toolbar's; Tab takes them
    // as the window shows them: toolbar, sidebar, page.
    ViewPlace::followLayout(this);
    pageSection_ = model_.section();
    pageIsProgress_ = progress;
    hasPage_ = true;
    // The toast keeps clear of the page's action bar, also when a form brings one.
    for (QWidget* bar : footBars(page_)) bar->installEventFilter(this);
    if (toast_) {
        toast_->raise();
        placeToast();
    }
}

void ExplorerView::refreshTitle() {
    const auto section = model_.section();
    const QString title = section ? ExplorerPages::title(*section) : QStringLiteral("Korvane");
    setWindowTitle(title);
    title_->setFullText(title);
    subtitle_->setFullText(subtitle());
}

void ExplorerView::refreshScan() {
    const bool indexing = model_.isIndexing();
    scanSpinnerAction_->setVisible(indexing);
    rescanAction_->setVisible(!indexing);
    scanSpinner_->setToolTip(plainToolTip(model_.indexStatus().value_or(tr("Scanning…"))));
    refreshTitle();
}

void ExplorerView::refreshScope() {
    const ScanScope& scope = model_.scope();
    scopeButton_->setText(plainButtonText(QString::fromStdString(scope.title())));
    scopeButton_->setIcon(toolIcon(scopeSymbol(scope), this));
    refreshTitle();
}

void ExplorerView::refreshFindItems() {
    const bool onFind = model_.section() == ExplorerSection::search;
    searchAction_->setVisible(onFind);
    searchSpinnerAction_->setVisible(onFind && model_.isSearching());
}

void ExplorerView::refreshMessage() {
    const std::optional<QString> message = model_.message();
    const bool undo = message && model_.messageOffersUndo();
    const bool problem = message && model_.messageIsProblem();
    if (toast_ && message && toast_->message() == *message && toast_->property("undo").toBool() == undo &&
        toast_->showsProblem() == (problem || Toast::isProblem(*message))) {
        return;
    }
    // One toast at a time: a new message takes the place of the one on show at once, so
    // two never stand (or slide) on top of each other and Escape always has one owner.
    const bool replacing = toast_ != nullptr;
    if (toast_) {
        if (message) {
            drop(std::exchange(toast_, nullptr));
        } else {
            leave(std::exchange(toast_, nullptr));
        }
    }
    if (!message) return;
    if (leaving_) drop(leaving_);
    auto* actions = new QWidget;
    auto* row = new QHBoxLayout(actions);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(6);
    if (undo) {
        auto* button = new QToolButton(actions);
        button->setObjectName(QStringLiteral("undo"));
        button->setText(tr("Undo"));
        connect(button, &QToolButton::clicked, this, [this] { model_.undoLastBatch(); });
        row->addWidget(button);
    }
    if (message->contains(QStringLiteral("Trash"))) {
        auto* button = new QToolButton(actions);
        button->setObjectName(QStringLiteral("openTrash"));
        button->setText(tr("Open Trash"));
        connect(button, &QToolButton::clicked, this, [this] {
            FileCommands::openTrash(this, [this] { model_.setMessage(FileCommands::cannotOpenTrashText(), true); });
        });
        row->addWidget(button);
    }
    toast_ = new Toast(
        *message, actions, [this] { model_.setMessage(std::nullopt); }, detail_, problem);
    toast_->setObjectName(QStringLiteral("toast"));
    toast_->setProperty("undo", undo);
    toast_->show();
    toast_->raise();
    placeToast();
    // In from the bottom edge, unless it only takes the place of the one on show.
    if (isVisible() && !replacing) {
        auto* slide = new QPropertyAnimation(toast_, "pos", toast_);
        slide->setDuration(200);
        slide->setStartValue(QPoint(toast_->x(), detail_->height()));
        slide->setEndValue(toast_->pos());
        slide->setEasingCurve(QEasingCurve::OutCubic);
        slide->start(QAbstractAnimation::DeleteWhenStopped);
    }
}

void ExplorerView::drop(Toast* toast) {
    if (!toast) return;
    if (toast == leaving_) leaving_ = nullptr;
    toast->hide();
    for (QShortcut* shortcut : toast->findChildren<QShortcut*>()) shortcut->setEnabled(false);
    toast->deleteLater();
}

void ExplorerView::leave(Toast* toast) {
    // Out by the bottom edge, the way it came in; a hidden window just drops it.
    if (!isVisible()) {
        drop(toast);
        return;
    }
    if (leaving_) drop(leaving_);
    leaving_ = toast;
    toast->setObjectName(QStringLiteral("leavingToast"));
    toast->setAttribute(Qt::WA_TransparentForMouseEvents);
    for (QShortcut* shortcut : toast->findChildren<QShortcut*>()) shortcut->setEnabled(false);
    auto* slide = new QPropertyAnimation(toast, "pos", toast);
    slide->setDuration(200);
    slide->setStartValue(toast->pos());
    slide->setEndValue(QPoint(toast->x(), detail_->height()));
    slide->setEasingCurve(QEasingCurve::InCubic);
    connect(slide, &QPropertyAnimation::finished, toast, &QObject::deleteLater);
    slide->start(QAbstractAnimation::DeleteWhenStopped);
}

int ExplorerView::toastFloor() const {
    // Above the page's own action bar, never over its buttons.
    int floor = detail_->height();
    if (!page_) return floor;
    for (const QWidget* bar : footBars(page_)) {
        if (!bar->isVisibleTo(detail_)) continue;
        const QRect frame(bar->mapTo(detail_, QPoint(0, 0)), bar->size());
        // At the foot, or above only the page's own margin there.
        if (frame.bottom() >= detail_->height() - 24) floor = std::min(floor, frame.top());
    }
    return floor;
}

void ExplorerView::placeToast() {
    if (!toast_) return;
    const int width = std::min(Toast::maximumWidth(), detail_->width() - 32);
    toast_->setFixedWidth(std::max(0, width));
    toast_->adjustSize();
    const int height = toast_->heightForWidth(width) > 0 ? toast_->heightForWidth(width) : toast_->sizeHint().height();
    toast_->resize(width, height);
    const QPoint place((detail_->width() - width) / 2, toastFloor() - height - 16);
    // A toast still on its way in heads for the new place.
    if (auto* slide = toast_->findChild<QPropertyAnimation*>();
        slide && slide->state() == QAbstractAnimation::Running) {
        slide->setEndValue(place);
        return;
    }
    toast_->move(place);
}

bool ExplorerView::eventFilter(QObject* watched, QEvent* event) {
    if (watched == detail_ && event->type() == QEvent::Resize) placeToast();
    if (watched != detail_ && isFootBar(watched)) {
        switch (event->type()) {
            case QEvent::Show:
            case QEvent::Hide:
            case QEvent::Move:
            case QEvent::Resize:
                placeToast();
                break;
            default:
                break;
        }
    }
    return QMainWindow::eventFilter(watched, event);
}

void ExplorerView::resizeEvent(QResizeEvent* event) {
    QMainWindow::resizeEvent(event);
    placeToast();
}

bool ExplorerView::onScreen() const {
    return isVisible() && !window()->isMinimized();
}

void ExplorerView::changeEvent(QEvent* event) {
    QMainWindow::changeEvent(event);
    // Coming to the front shows what changed while the window was behind others.
    if (event->type() == QEvent::ActivationChange && isActiveWindow()) model_.flushLiveSoon();
    if (event->type() == QEvent::PaletteChange) {
        rescanButton_->setIcon(toolIcon(QStringLiteral("arrow.clockwise"), this));
        searchIcon_->setIcon(toolIcon(QStringLiteral("magnifyingglass"), this));
        refreshScope();
    }
}

void ExplorerView::showEvent(QShowEvent* event) {
    QMainWindow::showEvent(event);
    model_.buildIndexIfNeeded();
    model_.flushLiveSoon();
}

}  // namespace korvane
