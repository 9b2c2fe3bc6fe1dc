#pragma once

// The window the tray icon opens: a frameless popup placed at the icon (or at the cursor
// when the tray gives no place), closed when it loses focus. Its content area holds the
// popover's view, built once: it opens again on the tab it was left on. Without a system
// tray it is an ordinary window, so the app stays usable.

#include <QPointer>
#include <QWidget>

namespace korvane {

class AppModel;
class PopoverView;

class PopoverHost : public QWidget {
    Q_OBJECT
public:
    PopoverHost(AppModel& model, bool asPopup, QWidget* parent = nullptr);
    static constexpr Qt::WindowFlags popupFlags = Qt::Popup | Qt::FramelessWindowHint;

    // The area the popover's views fill.
    QWidget* contentArea() const { return content_; }
    PopoverView* view() const { return view_; }

    // Opens next to `anchor` (the tray icon's geometry), or at the cursor when it is empty.
    // Without a tray the window keeps its place and comes to the front; while the pinned
    // panel is shown, the panel comes forward instead (the two never show at once).
    void open(const QRect& anchor);

    // Makes the window that stood in for a missing tray the popup of a tray that came: it
    // closes, and opens from then on as a popup. Its window is made anew, so that nothing
    // of the window manager's hold on the old one (a frame, a minimised state) stays.
    void becomePopup();
    bool isPopup() const { return windowType() == Qt::Popup; }

    // Where a popup of `size` goes for an icon at `anchor` on a screen whose free area is
    // `available`: below the icon when there is room, else above, always on the screen.
    static QPoint placement(const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& available);

private:
    // The window standing in for a missing tray is framed by the window manager: it takes
    // the popover's size, less what its screen has no room for beside the frame.
    QSize standInSize();

    AppModel& model_;
    QWidget* content_ = nullptr;
    PopoverView* view_ = nullptr;
};

}  // namespace korvane
