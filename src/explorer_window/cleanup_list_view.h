#pragma once

// The Cleanup List page: what the other pages queued for removal, how much it gives back,
// and the batch actions: everything to the Trash in one undoable batch (after a
// confirmation), everything to another drive, single items dropped, or the list cleared.
// Shown with or without an index.

#include <QMessageBox>
#include <QPointer>
#include <QWidget>

#include <string>
#include <unordered_map>

class QPushButton;
class QStackedWidget;

namespace korvane {

class ExplorerModel;
class FileListView;
class TextLabel;

class CleanupListView : public QWidget {
    Q_OBJECT
public:
    explicit CleanupListView(ExplorerModel& model, QWidget* parent = nullptr);

    FileListView* list() const { return list_; }
    bool isConfirming() const { return confirmation_ != nullptr; }
    // Opens the "Move to Trash…" confirmation (the button and Ctrl+Delete do).
    void confirmTrash();
    QString confirmationTitle() const;

private:
    void refresh();
    bool isFolder(const std::string& url);

    ExplorerModel& model_;
    QStackedWidget* stack_;
    QWidget* empty_;
    QWidget* filled_;
    FileListView* list_;
    TextLabel* items_;
    TextLabel* toFree_;
    TextLabel* freeAfter_;
    QPushButton* trash_;
    QPointer<QMessageBox> confirmation_;
    // What the file system said of each queued path, asked once per path.
    std::unordered_map<std::string, bool> folders_;
};

}  // namespace korvane
