#pragma once

// What a file row can do with its file, the desktop's way: open it with its default app,
// show it selected in the file manager, preview it, copy its path. Nothing here waits:
// the bus calls are asynchronous, and a failure falls back quietly (reveal opens the
// parent folder; a preview with no previewer on the bus opens Korvane's own window).
// Paths travel as one D-Bus string or URL, never through a shell.
//
// A file name on Linux is bytes and need not be UTF-8: the forms taking std::string carry
// those bytes to the desktop unchanged (as percent-encoded file URLs). The QString forms
// are for paths that only exist as text; a name that is no UTF-8 has already lost its
// bytes there, so whoever holds the bytes uses the std::string forms.
//
// The services behind the commands are one replaceable set, so tests can point them at a
// private bus and record what would have been opened.

#include <QDBusConnection>
#include <QObject>
#include <QString>
#include <QUrl>

#include <chrono>
#include <functional>
#include <string>
#include <vector>

namespace korvane {

class FileCommands {
public:
    struct Services {
        QDBusConnection bus = QDBusConnection::sessionBus();
        // Opens a URL with the desktop's default handler (QDesktopServices::openUrl).
        std::function<void(const QUrl&)> openUrl;
        // Korvane's own preview of a file (PreviewWindow), given the path's bytes.
        std::function<void(const std::string&)> ownPreview;
    };

    // The services in use; tests replace them and restore them afterwards.
    static Services& services();
    static Services defaultServices();

    // The file URL of a path given as bytes: "file://" and the absolute path with every
    // byte beyond the plain ones percent-encoded (a relative path is taken from the
    // current folder), so it names that file whatever its name's encoding.
    static QUrl fileUrl(const std::string& path);

    // "Open": the file or folder with the desktop's default app.
    static void open(const QString& path);
    static void open(const std::string& path);
    // "Show in Files": org.freedesktop.FileManager1.ShowItems selects it in the file
    // manager; without an answering file manager the parent folder is opened instead.
    static void reveal(const QString& path);
    // The same for a path held as the file system's bytes: a name that is no UTF-8 reaches
    // the file manager as itself, not as the name its U+FFFD spelling would give.
    static void reveal(const std::string& path);
    // How long "gio open" may take to hand the Trash to the file manager. gio answers
    // within a second or two once the file manager has the request; a file manager
    // started cold on a busy machine takes a few more. The 10 seconds any question to an
    // outside tool gets.
    static constexpr std::chrono::milliseconds gioLimit = std::chrono::seconds(10);
    // Shows the Trash as the file manager lists it ("trash:///", where items can be put
    // back): the file manager's D-Bus service first, then "gio open"; `onNothingOpened`
    // runs on `context`'s thread when neither could. Never waits: both steps are
    // asynchronous and have a time limit. gio runs in a process group of its own; past
    // `gioTimeLimit` (which only tests shorten), or when the app quits first, the group is
    // stopped, so nothing gio started outlives the app. A context gone meanwhile is not told.
    static void openTrash(QObject* context, std::function<void()> onNothingOpened,
                          std::chrono::milliseconds gioTimeLimit = gioLimit);
    // The sentence for when nothing on this system could open the Trash.
    static QString cannotOpenTrashText();
    // The same for several items at once, all selected in the file manager.
    static void reveal(const QStringList& paths);
    static void reveal(const std::vector<std::string>& paths);
    // "Quick Look": the GNOME previewer (org.gnome.NautilusPreviewer ShowFile) when the
    // bus has one, otherwise Korvane's own preview window.
    static void quickLook(const QString& path);
    static void quickLook(const std::string& path);
    // "Copy Path": the clipboard holds exactly the path as plain text afterwards. A path
    // that is no UTF-8 has no text that names it, and its U+FFFD spelling would name
    // another file: the text is then its file URL, which names exactly that file (the form
    // GNOME's own "parse names" take for such a path), also offered as text/uri-list.
    static void copyPath(const QString& path);
    static void copyPath(const std::string& path);
};

}  // namespace korvane
