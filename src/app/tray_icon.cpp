#include "app/tray_icon.h"

#include <QApplication>
#include <QEvent>
#include <QTimer>
#include <QToolTip>

#include "app/app_model.h"
#include "app/popover_host.h"
#include "popover/menu_bar_label.h"
#include "popover/menu_bar_text.h"
#include "system/monitor_model.h"
#include "ui/type_scale.h"

namespace korvane {

TrayIcon::TrayIcon(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

TrayIcon::~TrayIcon() {
    delete popover_;
}

QString TrayIcon::toolTip() const {
    return MenuBarText::title(model_, model_.explorer().monitor());
}

void TrayIcon::start() {
    hasTray_ = QSystemTrayIcon::isSystemTrayAvailable();
    popover_ = new PopoverHost(model_, hasTray_);
    if (!hasTray_) {
        popover_->show();
        // Other windows are watched as they hide: the Explorer closing, the panel unpinned.
        qApp->installEventFilter(this);
        // Windows closing at quit are no reason to show one.
        connect(qApp, &QCoreApplication::aboutToQuit, this, [this] {
            qApp->removeEventFilter(this);
            quitting_ = true;
        });
        return;
    }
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
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    popover_->open(icon_->geometry());
}

}  // namespace korvane
