#pragma once

// The app's place in the system tray: an icon whose tool tip is the free space, a left
// click that opens the popover, and a menu with Open Explorer, Rescan and Quit. Without
// a system tray the popover opens as an ordinary window at start.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>

#include <memory>

namespace korvane {

class AppModel;
class PopoverHost;

class TrayIcon : public QObject {
    Q_OBJECT
public:
    explicit TrayIcon(AppModel& model, QObject* parent = nullptr);
    ~TrayIcon() override;

    // Shows the icon, or the popover window when the desktop has no tray.
    void start();
    PopoverHost* popover() const { return popover_; }
    QString toolTip() const;

    // The icon drawn for a disk level: a drive whose bar fills with the used share.
    static QIcon drawnIcon(double usedShare, const QColor& fill);

signals:
    void openExplorerRequested();

private:
    void update();
    void togglePopover();

    AppModel& model_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    PopoverHost* popover_ = nullptr;
    bool hasTray_ = false;
};

}  // namespace korvane
