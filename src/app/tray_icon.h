#pragma once

// The app's place in the system tray: the label (the free space drawn into the icon, the
// whole label text with any CPU, memory and network figures as the tool tip), a left
// click that opens the popover, and a menu with Open Explorer, Rescan and Quit. Without
// a system tray the popover is an ordinary window, shown at start (unless the pinned panel
// comes back, which then shows alone) and again whenever the last other Korvane window
// (the Explorer, the pinned panel) goes away, so the app never vanishes from the screen
// while it runs. A tray that comes up later (a panel that starts after Korvane at login)
// is noticed and the icon moves into it; the window that stood in for it stays until it
// is closed or the icon is clicked, and from then on the icon opens the popover as a
// popup.

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <QTimer>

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
    void showIcon();
    void togglePopover();
    // Without a tray: looks again for one every few seconds and whenever a StatusNotifier
    // watcher comes onto the session bus.
    void watchForTray();
    void checkForTray();
    // The stand-in window becomes the popup the icon opens.
    void becomePopup();
    // Without a tray: the popover window comes back when no other window is shown.
    void keepAWindowShown();

    AppModel& model_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    std::unique_ptr<QMenu> menu_;
    PopoverHost* popover_ = nullptr;
    bool hasTray_ = false;
    bool checkPending_ = false;
    bool quitting_ = false;
    QTimer trayCheck_;
    QObject* trayWatcher_ = nullptr;
    QString drawnFor_;
};

}  // namespace korvane
