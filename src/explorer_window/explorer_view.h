#pragma once

// The Explorer window: the sidebar of sections, the page of the chosen one, the scope
// menu, the rescan menu (a spinner while a scan runs), the title and subtitle, the search
// field while Find is shown, and the toast that reports the model's messages with "Undo"
// and "Open Trash" where they apply: one toast at a time, standing above the page's
// action bar, a new message taking the place of the one on show. It holds no state of its own: section, scope, index,
// progress and messages live in the one ExplorerModel, and every control calls it.
//
// The window is made on demand and deletes itself when closed (the window that hosts it
// places it on its screen and keeps its frame); the model lives on, so the next window shows the same state. Every
// time it comes on screen it asks the model to load or build the scope's index and to
// apply pending live changes soon.

#include <QMainWindow>
#include <QPointer>

#include <optional>

#include "explorer/explorer_section.h"
#include "explorer/scan_scope.h"

class QAction;
class QLineEdit;
class QScreen;
class QStackedLayout;
class QToolBar;
class QToolButton;

namespace korvane {

class ExplorerModel;
class ExplorerSidebar;
class Settings;
class Spinner;
class TextLabel;
class Toast;

class ExplorerView : public QMainWindow {
    Q_OBJECT
public:
    ExplorerView(ExplorerModel& model, Settings& settings, QWidget* parent = nullptr);
    ~ExplorerView() override;

    // The window's size where the screen has room for it: 1180 by 740 points of the
    // desktop's font, never fewer pixels.
    static QSize openingSize();
    // The window's smallest size: 900 by 560 points of the desktop's font, but never more
    // than `screen` has room for (when given), so a large font on a small screen still
    // leaves a window to use.
    static QSize smallestSize(const QScreen* screen);
    // "Scanning Home folder · 12,345 files", or the scope and the first part of the status.
    static QString subtitle(bool isIndexing, const ScanScope& scope, std::int64_t indexedFiles,
                            const std::optional<QString>& indexStatus);
    QString subtitle() const;
    // The page in the detail column now (the scan progress page while it stands in).
    QWidget* page() const { return page_; }
    ExplorerSidebar* sidebar() const { return sidebar_; }
    QLineEdit* searchField() const { return search_; }
    Toast* toast() const { return toast_; }
    QToolButton* scopeButton() const { return scopeButton_; }
    QToolButton* rescanButton() const { return rescanButton_; }
    // The scope choices as the menu shows them when opened.
    void fillScopeMenu();

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void buildToolbar();
    void showPage();
    void refreshTitle();
    void refreshScan();
    void refreshScope();
    void refreshMessage();
    void refreshFindItems();
    void placeToast();
    void leave(Toast* toast);
    void drop(Toast* toast);
    // Where the toast's area ends at the bottom: the top of the page's action bar.
    int toastFloor() const;
    bool onScreen() const;

    ExplorerModel& model_;
    Settings& settings_;
    ExplorerSidebar* sidebar_;
    QWidget* detail_;
    QStackedLayout* pageHolder_;
    QToolBar* toolbar_ = nullptr;
    QWidget* page_ = nullptr;
    // What the current page was made for: its section and whether it is the progress page.
    std::optional<ExplorerSection> pageSection_;
    bool pageIsProgress_ = false;
    bool hasPage_ = false;
    Toast* toast_ = nullptr;
    QPointer<Toast> leaving_;
    TextLabel* title_;
    TextLabel* subtitle_;
    QToolButton* scopeButton_;
    QToolButton* rescanButton_;
    QAction* rescanAction_;
    Spinner* scanSpinner_;
    QAction* scanSpinnerAction_;
    QLineEdit* search_;
    QAction* searchAction_;
    QAction* searchIcon_;
    Spinner* searchSpinner_;
    QAction* searchSpinnerAction_;
};

}  // namespace korvane
