#include "app/tray_icon.h"

#include <QApplication>

#include "app/app_model.h"
#include "app/popover_host.h"
#include "popover/menu_bar_label.h"
#include "popover/menu_bar_text.h"
#include "system/monitor_model.h"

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
        return;
    }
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

void TrayIcon::togglePopover() {
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    popover_->open(icon_->geometry());
}

}  // namespace korvane
