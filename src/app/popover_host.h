#pragma once

// The window the tray icon opens: a frameless popup placed at the icon (or at the cursor
// when the tray gives no place), closed when it loses focus. Its content area belongs to
// the popover's views; until they exist it shows the free space. Without a system tray it
// is an ordinary window, so the app stays usable.

#include <QLabel>
#include <QPointer>
#include <QWidget>

namespace korvane {

class AppModel;

class PopoverHost : public QWidget {
    Q_OBJECT
public:
    static constexpr int width = 380;
    static constexpr int height = 560;

    PopoverHost(AppModel& model, bool asPopup, QWidget* parent = nullptr);

    // The area the popover's views fill.
    QWidget* contentArea() const { return content_; }

    // Opens next to `anchor` (the tray icon's geometry), or at the cursor when it is empty.
    void open(const QRect& anchor);

    // Where a popup of `size` goes for an icon at `anchor` on a screen whose free area is
    // `available`: below the icon when there is room, else above, always on the screen.
    static QPoint placement(const QRect& anchor, const QPoint& cursor, const QSize& size, const QRect& available);

private:
    void updateSummary();

    AppModel& model_;
    QWidget* content_ = nullptr;
    QLabel* summary_ = nullptr;
};

}  // namespace korvane
