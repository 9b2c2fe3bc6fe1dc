#pragma once

// What a file row can do with its file, the desktop's way: open it with its default app,
// show it selected in the file manager, preview it, copy its path. Nothing here waits:
// the bus calls are asynchronous, and a failure falls back quietly (reveal opens the
// parent folder; a preview with no previewer on the bus opens Korvane's own window).
// Paths travel as one D-Bus string or URL, never through a shell.
//
// The services behind the commands are one replaceable set, so tests can point them at a
// private bus and record what would have been opened.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

#include <functional>
#include <string>

namespace korvane {

class FileCommands {
public:
    struct Services {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Opens a URL with the desktop's default handler (QDesktopServices::openUrl).
        std::function<void(const QUrl&)> openUrl;
        // Korvane's own preview of a file (PreviewWindow).
        std::function<void(const QString&)> ownPreview;
    };

    // The services in use; tests replace them and restore them afterwards.
    static Services& services();
    static Services defaultServices();

    // "Open": the file or folder with the desktop's default app.
    static void open(const QString& path);
    // "Show in Files": org.freedesktop.FileManager1.ShowItems selects it in the file
    // manager; without an answering file manager the parent folder is opened instead.
    static void reveal(const QString& path);
    // The same for a path held as the file system's bytes: a name that is no UTF-8 reaches
    // the file manager as itself, not as the name its U+FFFD spelling would give.
    static void reveal(const std::string& path);
    // Shows the Trash as the file manager lists it ("trash:///", where items can be put
    // back): the file manager's D-Bus service first, then "gio open"; `onNothingOpened`
    // runs on `context`'s thread when neither could. Never waits: both steps are
    // asynchronous and have a time limit.
    static void openTrash(QObject* context, std::function<void()> onNothingOpened);
    // The sentence for when nothing on this system could open the Trash.
    static QString cannotOpenTrashText();
    // The same for several items at once, all selected in the file manager.
    static void reveal(const QStringList& paths);
    // "Quick Look": the GNOME previewer (org.gnome.NautilusPreviewer ShowFile) when the
    // bus has one, otherwise Korvane's own preview window.
    static void quickLook(const QString& path);
    // "Copy Path": the clipboard holds exactly the path as plain text afterwards.
    static void copyPath(const QString& path);
};

}  // namespace korvane
