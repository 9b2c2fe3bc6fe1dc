#include "ui/file_commands.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFile>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <filesystem>

#include "platform/path_parts.h"
#include "platform/utf8_text.h"
#include "ui/preview_window.h"

namespace korvane {

namespace {

// The path as bytes when it only exists as text (UTF-8, the file system's encoding here).
std::string bytesOf(const QString& path) {
    return QFile::encodeName(path).toStdString();
}

std::string absolutePath(const std::string& path) {
    if (!path.empty() && path.front() == '/') return path;
    std::error_code failed;
    std::string here = std::filesystem::current_path(failed).string();
    if (here.empty() || here.back() != '/') here += '/';
    return here + path;
}

// The folder that holds the item ("/" for the root).
std::string parentFolder(const std::string& absolute) {
    const std::string folder = deletingLastPathComponent(absolute);
    return folder.empty() ? std::string("/") : folder;
}

QString uriText(const std::string& path) {
    return FileCommands::fileUrl(path).toString(QUrl::FullyEncoded);
}

QDBusMessage showItems(const QStringList& uris) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << uris << QString();
    return message;
}

// Runs `onFailure` when the call comes back with an error (no such service, no answer).
void callOrFallBack(const QDBusMessage& message, std::function<void()> onFailure) {
    QDBusConnection bus = FileCommands::services().bus;
    if (!bus.isConnected()) {
        onFailure();
        return;
    }
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message));
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, watcher,
                     [onFailure = std::move(onFailure)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         if (call->isError()) onFailure();
                     });
}

constexpr int busLimit = 5000;
constexpr int openerLimit = 10'000;

// "gio open trash:///": gio hands the location to the desktop's default file manager
// and exits with its verdict. The program belongs to no caller: one closed while gio still
// runs (a card rebuilt, a window gone) is not told, and gio is left to finish.
void openWithGio(QObject* context, std::function<void()> onNothingOpened) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        onNothingOpened();
        return;
    }
    auto* process = new QProcess;
    auto answered = std::make_shared<bool>(false);
    auto answer = [process, answered, caller = QPointer<QObject>(context), onNothingOpened](bool opened) {
        if (*answered) return;
        *answered = true;
        if (!opened && caller) onNothingOpened();
    };
    QObject::connect(process, &QProcess::finished, process, [process, answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
        process->deleteLater();
    });
    QObject::connect(process, &QProcess::errorOccurred, process, [process, answer](QProcess::ProcessError error) {
        if (error != QProcess::FailedToStart) return;
        answer(false);
        process->deleteLater();
    });
    // An opener that hangs is given up on, and the user told; its end then deletes it.
    QTimer::singleShot(openerLimit, process, [process, answer] {
        process->kill();
        answer(false);
    });
    process->setProcessChannelMode(QProcess::MergedChannels);
    process->start(gio, {QStringLiteral("open"), QStringLiteral("trash:///")});
}

}  // namespace

FileCommands::Services FileCommands::defaultServices() {
    Services defaults;
    defaults.openUrl = [](const QUrl& url) { QDesktopServices::openUrl(url); };
    defaults.ownPreview = [](const std::string& path) { PreviewWindow::showFile(path); };
    return defaults;
}

FileCommands::Services& FileCommands::services() {
    static Services current = defaultServices();
    return current;
}

QUrl FileCommands::fileUrl(const std::string& path) {
    // What a path may hold as itself (RFC 3986 pchar) stays; every other byte is escaped.
    return QUrl::fromEncoded(
        "file://" + QByteArray::fromStdString(absolutePath(path)).toPercentEncoding("/!$&'()*+,;=:@"),
        QUrl::StrictMode);
}

void FileCommands::open(const QString& path) {
    open(bytesOf(path));
}

void FileCommands::open(const std::string& path) {
    if (services().openUrl) services().openUrl(fileUrl(path));
}

void FileCommands::reveal(const QString& path) {
    reveal(bytesOf(path));
}

void FileCommands::reveal(const std::string& path) {
    const std::string absolute = absolutePath(path);
    callOrFallBack(showItems({uriText(absolute)}), [folder = parentFolder(absolute)] {
        if (services().openUrl) services().openUrl(fileUrl(folder));
    });
}

void FileCommands::reveal(const QStringList& paths) {
    std::vector<std::string> bytes;
    bytes.reserve(static_cast<std::size_t>(paths.size()));
    for (const auto& path : paths) bytes.push_back(bytesOf(path));
    reveal(bytes);
}

void FileCommands::reveal(const std::vector<std::string>& paths) {
    if (paths.empty()) return;
    QStringList uris;
    for (const auto& path : paths) uris << uriText(path);
    callOrFallBack(showItems(uris), [folder = parentFolder(absolutePath(paths.front()))] {
        if (services().openUrl) services().openUrl(fileUrl(folder));
    });
}

void FileCommands::quickLook(const QString& path) {
    quickLook(bytesOf(path));
}

void FileCommands::quickLook(const std::string& path) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.NautilusPreviewer"), QStringLiteral("/org/gnome/NautilusPreviewer"),
        QStringLiteral("org.gnome.NautilusPreviewer"), QStringLiteral("ShowFile"));
    // The file's URI, no parent window, and keep the preview open if it already shows.
    message << uriText(path) << 0 << false;
    callOrFallBack(message, [path] {
        if (services().ownPreview) services().ownPreview(path);
    });
}

void FileCommands::copyPath(const QString& path) {
    copyPath(bytesOf(path));
}

void FileCommands::copyPath(const std::string& path) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    if (replacingInvalidUtf8(path) == path) {
        data->setText(QString::fromStdString(path));
    } else {
        const QByteArray uri = fileUrl(path).toEncoded();
        data->setText(QString::fromLatin1(uri));
        data->setData(QStringLiteral("text/uri-list"), uri + "\r\n");
    }
    clipboard->setMimeData(data);
}

QString FileCommands::cannotOpenTrashText() {
    return QStringLiteral("Nothing here could open the Trash: no file manager answered.");
}

void FileCommands::openTrash(QObject* context, std::function<void()> onNothingOpened) {
    QDBusConnection bus = services().bus;
    if (!bus.isConnected()) {
        openWithGio(context, std::move(onNothingOpened));
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    message << QStringList{QStringLiteral("trash:///")} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, busLimit), context);
    QObject::connect(watcher, &QDBusPendingCallWatcher::finished, context,
                     [context, onNothingOpened = std::move(onNothingOpened)](QDBusPendingCallWatcher* call) {
                         call->deleteLater();
                         if (call->isError()) openWithGio(context, onNothingOpened);
                     });
}

}  // namespace korvane
