#pragma once

// A long file list on the kit's card: a FileListModel painted by FileRowDelegate, with the
// desktop's keys: arrows move, Space ticks the current row, Return opens its file, Delete
// asks the page to drop it (where the page allows that), the menu key, Shift+F10 (through
// KeyboardFocus) or a right-click opens the file commands (the page may give its own menu
// instead).

#include <QListView>
#include <QMenu>

#include <functional>
#include <string>

#include "explorer_window/file_list_model.h"

namespace korvane {

class FileRowDelegate;

class FileListView : public QListView {
    Q_OBJECT
public:
    explicit FileListView(QWidget* parent = nullptr);

    FileListModel* listModel() const { return model_; }
    FileRowDelegate* rowDelegate() const { return delegate_; }

    // The menu of one row; the kit's file commands unless the page sets its own.
    std::function<void(QMenu&, const FileListRow&)> fillMenu;

    // Opens the row's menu at a point of the viewport (what a right-click does).
    void openMenu(const QPoint& at);

signals:
    void toggled(int row);
    void removeRequested(int row);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    FileListModel* model_;
    FileRowDelegate* delegate_;
    std::string currentUrl_;
    bool currentHighlighted_ = false;
};

}  // namespace korvane
