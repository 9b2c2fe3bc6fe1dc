#include "app/tray_icon.h"

#include <QApplication>
#include <QDBusConnection>
#include <QDBusServiceWatcher>
#include <QEvent>
#include <QGuiApplication>
#include <QTimer>
#include <QToolTip>

#include "app/app_model.h"
#include "app/popover_host.h"
#include "popover/menu_bar_label.h"
#include "popover/menu_bar_text.h"
#include "popover/pinned_panel.h"
#include "system/monitor_model.h"
#include "ui/type_scale.h"

namespace korvane {

TrayIcon::TrayIcon(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

TrayIcon::~TrayIcon() {
    if (icon_) PinnedPanel::setTrayIconPlace({});
    delete popover_;
}

QString TrayIcon::toolTip() const {
    return MenuBarText::title(model_, model_.explorer().monitor());
}

void TrayIcon::start() {
    hasTray_ = QSystemTrayIcon::isSystemTrayAvailable();
    popover_ = new PopoverHost(model_, hasTray_);
    if (!hasTray_) {
        // A panel pinned at the last quit comes back in the window's place. Shown now, the
        // window would be hidden again in the same turn, before the window manager has
        // taken it on, and a manager that misses the hiding leaves it on the screen.
        if (!PinnedPanel::restores(model_)) {
            popover_->show();
        } else {
            // Should the panel not come back after all, the window does, a turn later.
            QTimer::singleShot(0, this, [this] { keepAWindowShown(); });
        }
        // Other windows are watched as they hide: the Explorer closing, the panel unpinned.
        qApp->installEventFilter(this);
        // Windows closing at quit are no reason to show one.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            qApp->removeEventFilter(this);
            quitting_ = true;
        });
        watchForTray();
        return;
    }
    showIcon();
}

void TrayIcon::watchForTray() {
    // Qt settles once per process whether the tray goes through the session bus; a tray
    // that comes later is reached through its X11 tray selection (which the StatusNotifier
    // hosts of the common desktops also take). Elsewhere nothing can change.
    if (QGuiApplication::platformName() != QLatin1String("xcb")) return;
    trayCheck_.setInterval(2000);
    connect(&trayCheck_, &QTimer::timeout, this, &TrayIcon::checkForTray);
    trayCheck_.start();
    auto* watcher =
        new QDBusServiceWatcher(QStringLiteral("org.kde.StatusNotifierWatcher"), QDBusConnection::sessionBus(),
                                QDBusServiceWatcher::WatchForRegistration, this);
    connect(watcher, &QDBusServiceWatcher::serviceRegistered, this, &TrayIcon::checkForTray);
    trayWatcher_ = watcher;
}

void TrayIcon::checkForTray() {
    if (hasTray_ || quitting_ || !QSystemTrayIcon::isSystemTrayAvailable()) return;
    hasTray_ = true;
    trayCheck_.stop();
    delete trayWatcher_;
    trayWatcher_ = nullptr;
    showIcon();
    if (!popover_->isVisible()) becomePopup();
}

void TrayIcon::becomePopup() {
    qApp->removeEventFilter(this);
    popover_->becomePopup();
}

void TrayIcon::showIcon() {
    // The tool tip's figures change every reading; with even digits (and the figure spaces
    // of its text) it keeps its width where the tray leaves the drawing to Qt.
    QToolTip::setFont(TypeScale::figures(QToolTip::font()));
    menu_ = std::make_unique<QMenu>();
    menu_->addAction(QStringLiteral("Open Explorer"), this, &TrayIcon::openExplorerRequested);
    menu_->addAction(QStringLiteral("Rescan"), &model_, [this] { model_.rescan(); });
    menu_->addSeparator();
    menu_->addAction(QStringLiteral("Quit"), qApp, &QCoreApplication::quit);
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setContextMenu(menu_.get());
    connect(icon_.get(), &QSystemTrayIcon::activated, this, [this](QSystemTrayIcon::ActivationReason reason) {
        if (reason == QSystemTrayIcon::Trigger) togglePopover();
    });
    connect(&model_, &AppModel::statusChanged, this, &TrayIcon::update);
    connect(&model_, &AppModel::rowsChanged, this, &TrayIcon::update);
    connect(&model_, &AppModel::settingsChanged, this, &TrayIcon::update);
    if (MonitorModel* monitor = model_.explorer().monitor()) {
        connect(monitor, &MonitorModel::sampled, this, &TrayIcon::update);
    }
    update();
    icon_->show();
    PinnedPanel::setTrayIconPlace([this] { return icon_ ? icon_->geometry() : QRect(); });
}

void TrayIcon::update() {
    if (!icon_) return;
    const MenuBarFigures figures = MenuBarText::figures(model_, model_.explorer().monitor());
    // The picture is drawn again only when its figure or colour changes; the tool tip
    // follows every reading.
    const QStringList lines = MenuBarLabel::lines(figures);
    const QString key = lines.join(QLatin1Char('\n')) + QString::number(static_cast<int>(figures.level));
    if (key != drawnFor_) {
        const QRect place = icon_->geometry();
        const int side = place.isValid() ? std::max(place.width(), place.height()) : 22;
        icon_->setIcon(MenuBarLabel::icon(figures, side, qApp->devicePixelRatio()));
        drawnFor_ = key;
    }
    icon_->setToolTip(MenuBarText::title(figures));
}

bool TrayIcon::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::Hide && watched == popover_ && hasTray_) {
        // The stand-in window was closed after the tray came: it is a popup from now on.
        QTimer::singleShot(0, this, [this] {
            if (popover_ && !popover_->isVisible()) becomePopup();
        });
    }
    if (event->type() == QEvent::Hide && watched != popover_ && watched->isWidgetType() &&
        static_cast<QWidget*>(watched)->isWindow() && !checkPending_) {
        // Looked at once the hiding is done: a window that hides to make way for another
        // (the popover for the Explorer) leaves that other one shown.
        checkPending_ = true;
        QTimer::singleShot(0, this, [this] {
            checkPending_ = false;
            keepAWindowShown();
        });
    }
    return QObject::eventFilter(watched, event);
}

void TrayIcon::keepAWindowShown() {
    if (hasTray_ || quitting_ || !popover_ || popover_->isVisible()) return;
    for (QWidget* window : QApplication::topLevelWidgets()) {
        if (window == popover_ || !window->isVisible()) continue;
        // Menus, tool tips and popups come and go with the window they belong to.
        const Qt::WindowType type = window->windowType();
        if (type == Qt::Popup || type == Qt::ToolTip) continue;
        return;
    }
    popover_->open(QRect());
}

void TrayIcon::togglePopover() {
    // The stand-in of a tray that came later, open, minimised or covered: the click asks
    // for the popover at the icon, so that is what it gets.
    if (!popover_->isPopup()) becomePopup();
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    popover_->open(icon_->geometry());
}

}  // namespace korvane
