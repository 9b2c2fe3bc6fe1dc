#pragma once

// The Find page: the filter bar (kind, size, changed, only in the space map's folder),
// the sortable table of the model's results, what to do with a hit, and the bar with the
// count and the commands on the selected hit. The search text lives in the model and is
// typed into the window's toolbar field.
//
// Searching: every edit of the text or a filter, and every new index, restarts one 120 ms
// wait; only when it runs out does the page ask the model to search (in the background).
// A burst of typing therefore searches once, and the model shows only the newest answer.

#include <QTimer>
#include <QWidget>

#include <optional>
#include <string>

#include "index/folder_size.h"

class QCheckBox;
class QComboBox;
class QMenu;
class QPushButton;
class QStackedWidget;
class QTreeView;

namespace korvane {

class ExplorerModel;
class FindResultsModel;
class TextLabel;

class FindView : public QWidget {
    Q_OBJECT
public:
    explicit FindView(ExplorerModel& model, QWidget* parent = nullptr);

    static constexpr int searchDelay = 120;  // milliseconds after the last edit

    // What restarts the wait: text, kind, minimum size, days, map-folder switch, index id.
    QString searchKey() const;
    // The selected hit, found again among the current results by its path.
    std::optional<FolderSize> selected() const;
    bool isFiltering() const;
    // The context menu of one hit (what a right-click opens).
    void fillMenu(QMenu& menu, const FolderSize& item);

    QTreeView* table() const { return table_; }
    FindResultsModel* results() const { return results_; }
    bool isWaiting() const { return wait_.isActive(); }

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    QWidget* filterBar();
    QWidget* bottomBar();
    void inputsChanged();
    void showResults();
    void refreshFilters();
    void refreshSelection();
    void refreshEmptyState();
    void addSelectedToList();
    void revealSelected();
    void previewSelected();

    ExplorerModel& model_;
    FindResultsModel* results_;
    QTreeView* table_;
    QStackedWidget* stack_;
    QWidget* emptyHolder_;
    QComboBox* kind_;
    QComboBox* minSize_;
    QComboBox* within_;
    QCheckBox* inMapFolder_;
    TextLabel* status_;
    QPushButton* reveal_;
    QPushButton* preview_;
    QPushButton* stage_;
    QTimer wait_;
    QString lastKey_;
    std::optional<std::string> selection_;
    bool refreshing_ = false;
};

}  // namespace korvane
