#include "app/tray_icon.h"

#include <QApplication>
#include <QPainter>
#include <QPixmap>

#include "app/app_model.h"
#include "app/popover_host.h"
#include "cleanup/byte_format.h"

namespace korvane {

TrayIcon::TrayIcon(AppModel& model, QObject* parent) : QObject(parent), model_(model) {}

TrayIcon::~TrayIcon() {
    delete popover_;
}

QIcon TrayIcon::drawnIcon(double usedShare, const QColor& fill) {
    QIcon icon;
    for (const int side : {16, 22, 32, 48}) {
        QPixmap pixmap(side, side);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        const qreal margin = side / 8.0;
        const QRectF body(margin, side * 0.25, side - 2 * margin, side * 0.5);
        painter.setPen(QPen(QColor(0x8a, 0x8f, 0x98), side / 16.0));
        painter.setBrush(QColor(0xf4, 0xf5, 0xf7));
        painter.drawRoundedRect(body, side / 10.0, side / 10.0);
        QRectF bar = body.adjusted(side / 10.0, side / 10.0, -side / 10.0, -side / 10.0);
        bar.setWidth(bar.width() * std::clamp(usedShare, 0.0, 1.0));
        painter.setPen(Qt::NoPen);
        painter.setBrush(fill);
        painter.drawRoundedRect(bar, side / 20.0, side / 20.0);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

QString TrayIcon::toolTip() const {
    const auto status = model_.status();
    if (!status) return QStringLiteral("Korvane");
    return QString::fromStdString(ByteFormat::shortText(status->free) + " free");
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
    update();
    icon_->show();
}

void TrayIcon::update() {
    if (!icon_) return;
    const auto status = model_.status();
    const double used = status && status->total > 0 ? static_cast<double>(status->used()) / status->total : 0;
    QColor fill(0x34, 0xa8, 0x53);
    if (model_.level() == DiskLevel::warning) fill = QColor(0xf2, 0x99, 0x1c);
    if (model_.level() == DiskLevel::critical) fill = QColor(0xd9, 0x3b, 0x30);
    // Redraw only when the picture changes; the tool tip follows every reading.
    const QString key = fill.name() + QString::number(static_cast<int>(used * 20));
    if (icon_->property("drawnFor").toString() != key) {
        icon_->setIcon(drawnIcon(used, fill));
        icon_->setProperty("drawnFor", key);
    }
    icon_->setToolTip(toolTip());
}

void TrayIcon::togglePopover() {
    if (popover_->isVisible()) {
        popover_->hide();
        return;
    }
    popover_->open(icon_->geometry());
}

}  // namespace korvane
