#pragma once

// The commands every file list offers on a file or folder, in this order: "Open", "Show
// in Files", "Quick Look", a separator, "Copy Path" (FileCommands does the work).
//
//   FileActions::attach(row, path);          // a right-click on the row opens them
//   FileActions::addTo(menu, path);          // or put them into a menu of one's own

#include <QMenu>
#include <QString>
#include <QWidget>

#include <string>

namespace korvane {

class FileActions {
public:
    // Appends the commands to `menu`. A path held as the file system's bytes is acted on
    // as those bytes (a name need not be UTF-8).
    static void addTo(QMenu& menu, const QString& path);
    static void addTo(QMenu& menu, const std::string& path);
    // Makes a right-click (or the menu key) on `widget` open the commands for `path`.
    static void attach(QWidget* widget, const QString& path);
    static void attach(QWidget* widget, const std::string& path);
};

}  // namespace korvane
