#pragma once

// The Duplicates page: starts the search for files of identical content over the index,
// shows its progress, then the groups with their copies, ticked extra copies staged or
// moved to the Trash while every group keeps a copy. One of three forms shows: searching,
// results, or the start form with the search's two settings.

#include <QWidget>

class QCheckBox;
class QComboBox;
class QProgressBar;
class QPushButton;
class QStackedWidget;

namespace korvane {

class ExplorerModel;
class FileListView;
class LoadingLine;
class Page;
class TrashBar;

class DuplicatesView : public QWidget {
    Q_OBJECT
public:
    explicit DuplicatesView(ExplorerModel& model, QWidget* parent = nullptr);

    FileListView* list() const { return list_; }
    TrashBar* trashBar() const { return trashBar_; }
    QWidget* currentForm() const;
    // A move to the Trash runs (the kept copies are being read again).
    bool isMoving() const { return moving_; }

    // "3 groups · 1.2 GB in extra copies. One copy in each group is always kept."
    static QString intro(const ExplorerModel& model);

private:
    QWidget* startForm();
    QWidget* searchingForm();
    void refresh();
    void refreshProgress();
    void setMoving(bool moving);

    ExplorerModel& model_;
    QStackedWidget* stack_;
    QWidget* start_;
    QWidget* searching_;
    QProgressBar* progress_;
    Page* page_;
    FileListView* list_;
    QComboBox* minSize_;
    QCheckBox* noiseSwitch_;
    QCheckBox* noiseBox_;
    QPushButton* stage_;
    TrashBar* trashBar_;
    QPushButton* again_;
    LoadingLine* movingLine_;
    bool moving_ = false;
};

}  // namespace korvane
