#pragma once

// Everything the tray icon opens, and what the pinned panel shows: a 400-point column of
// the header (free space, pin), the optional stats strip, the tab bar, the selected tab
// in a scrolling area, the selection bar (Clean tab, while rows are ticked) and the
// footer (Open Explorer, Rescan, Quit). Ctrl+Tab and Ctrl+PageDown go to the next tab,
// Ctrl+Shift+Tab and Ctrl+PageUp to the one before, round at the ends, and Ctrl+, to
// Settings, wherever the focus is in it. It drives the main model and nothing else; its
// own state is the tab, the Space tab's files-or-folders choice and the shared
// PopoverState, none of it stored.

#include <QWidget>

#include <functional>
#include <optional>

#include "platform/date.h"
#include "popover/popover_tab.h"

class QScrollArea;
class QStackedWidget;

namespace korvane {

class AppModel;
class CleanTab;
class HeaderView;
class HistoryView;
class PopoverState;
class Refresher;
class SelectionBar;
class SettingsView;
class SpaceTab;
class StatsStrip;
class SymbolButton;
class TabBar;

class PopoverView : public QWidget {
    Q_OBJECT
public:
    // 400 points of the type scale, so the column grows with the desktop's font as its
    // text does; never narrower than 400 pixels, since the style's own parts (a button's
    // least width, the scroll bar, frames) do not shrink with a smaller font.
    static constexpr double widthPoints = 400;
    static int pixelWidth();

    PopoverView(AppModel& model, PopoverTab initialTab = PopoverTab::clean, bool isPinned = false,
                QWidget* parent = nullptr);
    ~PopoverView() override;

    // The popover's height now: "KORVANE_POPOVER_HEIGHT" when its whole value reads as a
    // number, else the primary screen's free height − 40 up to 660, else 660.
    static double height();
    // The rule itself: the variable's value (absent when unset) and the screen's free
    // height (absent without a screen).
    static double height(const std::optional<QString>& override, std::optional<double> visibleHeight);
    // A height as a window can take it: whole, at least 1 and at most Qt's largest size;
    // NaN (which reads as a number too) takes the usual 660.
    static int windowHeight(double height);
    static int windowHeight() { return windowHeight(height()); }

    // The clock the History tab counts weeks and "2 days ago" from; the real one unless
    // pictures pin it.
    static std::function<Date()>& clock();

    PopoverTab tab() const { return tab_; }
    // Shows the tab. The focus, when it was in what leaves the screen with the old tab,
    // goes to the tab bar for `reason`: the bar starts nothing, and Tab goes on from it
    // into the new tab.
    void setTab(PopoverTab tab, Qt::FocusReason reason = Qt::OtherFocusReason);
    bool isPinned() const { return isPinned_; }
    PopoverState& state() const { return *state_; }

    TabBar* tabBar() const { return tabBar_; }
    CleanTab* cleanTab() const { return clean_; }
    SpaceTab* spaceTab() const { return space_; }
    HistoryView* historyView() const { return history_; }
    SettingsView* settingsView() const { return settings_; }
    SelectionBar* selectionBar() const { return selectionBar_; }
    StatsStrip* statsStrip() const { return strip_; }
    HeaderView* header() const { return header_; }

protected:
    void showEvent(QShowEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* headerArea();
    QWidget* footer();
    QScrollArea* scroller(QWidget* content, bool padTop);
    void ensureTab(PopoverTab tab);
    void updateHeader();
    void updateStrip();
    void updateSelectionBar();
    void updateHistory();
    void updateFooter();

    AppModel& model_;
    bool isPinned_;
    PopoverTab tab_;
    PopoverState* state_;
    HeaderView* header_ = nullptr;
    SymbolButton* pin_ = nullptr;
    QWidget* headerArea_ = nullptr;
    StatsStrip* strip_ = nullptr;
    TabBar* tabBar_ = nullptr;
    QStackedWidget* pages_ = nullptr;
    QScrollArea* scrollers_[4] = {};
    CleanTab* clean_ = nullptr;
    SpaceTab* space_ = nullptr;
    HistoryView* history_ = nullptr;
    SettingsView* settings_ = nullptr;
    SelectionBar* selectionBar_ = nullptr;
    QWidget* rescan_ = nullptr;
    Refresher* historyRefresher_ = nullptr;
};

}  // namespace korvane
