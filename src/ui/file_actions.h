#pragma once

// The commands every file list offers on a file or folder, in this order: "Open", "Show
// in Files", "Quick Look", a separator, "Copy Path" (FileCommands does the work).
//
//   FileActions::attach(row, path);          // a right-click on the row opens them
//   FileActions::addTo(menu, path);          // or put them into a menu of one's own

#include <QMenu>
#include <QString>
#include <QWidget>

namespace korvane {

class FileActions {
public:
    // Appends the commands to `menu`.
    static void addTo(QMenu& menu, const QString& path);
    // Makes a right-click (or the menu key) on `widget` open the commands for `path`.
    static void attach(QWidget* widget, const QString& path);
};

}  // namespace korvane
