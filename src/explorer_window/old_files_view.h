#pragma once

// The Old Files page: big files nobody used for a year and old installers and archives
// in Downloads, ticked and then put on the cleanup list, moved to another drive,
// compressed (pictures and movies) or moved to the Trash. The lists and ticks live in the
// explorer model; the page shows them and forwards the user's choices.

#include <QWidget>

class QPushButton;
class QStackedWidget;

namespace korvane {

class ExplorerModel;
class FileListView;
class Page;
class TrashBar;

class OldFilesView : public QWidget {
    Q_OBJECT
public:
    explicit OldFilesView(ExplorerModel& model, QWidget* parent = nullptr);

    FileListView* list() const { return list_; }
    TrashBar* trashBar() const { return trashBar_; }

private:
    void refresh();

    ExplorerModel& model_;
    QStackedWidget* stack_;
    QWidget* empty_;
    Page* page_;
    FileListView* list_;
    QPushButton* stage_;
    QPushButton* archive_;
    QPushButton* compress_;
    TrashBar* trashBar_;
};

}  // namespace korvane
