#pragma once

// The app's place in the system tray: the label (the free space drawn into the icon, the
// whole label text with any CPU, memory and network figures as the tool tip), a left
// click that opens the popover, and a menu with Open Explorer, Rescan and Quit. Without
// a system tray the popover is an ordinary window, shown at start and again whenever the
// last other Korvane window (the Explorer, the pinned panel) goes away, so the app never
// vanishes from the screen while it runs.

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
    bool hasTray() const { return hasTray_; }
    QString toolTip() const;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

signals:
    void openExplorerRequested();

private:
    void update();
    void togglePopover();
    // Without a tray: the popover window comes back when no other window is shown.
    void keepAWindowShown();

    AppModel& model_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    PopoverHost* popover_ = nullptr;
    bool hasTray_ = false;
    bool checkPending_ = false;
    bool quitting_ = false;
    QString drawnFor_;
};

}  // namespace korvane
