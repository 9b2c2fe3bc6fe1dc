#include "ui/file_commands.h"

#include <QClipboard>
#include <QDBusMessage>
#include <QDBusPendingCallWatcher>
#include <QDesktopServices>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QProcess>
#include <QStandardPaths>
#include <QTimer>

#include <filesystem>

#include "platform/path_parts.h"
#include "ui/preview_window.h"

namespace korvane {

namespace {

// The folder that holds the item ("/" for the root).
QString parentFolder(const QString& path) {
    const QFileInfo info(path);
    const QString folder = info.absolutePath();
    return folder.isEmpty() ? QStringLiteral("/") : folder;
}

// The file URL of a path given as bytes, every byte beyond the plain ones percent-encoded,
// so the URL names that file whatever its name's encoding.
QUrl fileUrl(const std::string& path) {
    return QUrl::fromEncoded("file://" + QByteArray::fromStdString(path).toPercentEncoding("/"), QUrl::StrictMode);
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
// and exits with its verdict.
void openWithGio(QObject* context, std::function<void()> onNothingOpened) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        onNothingOpened();
        return;
    }
    auto* process = new QProcess(context);
    auto answered = std::make_shared<bool>(false);
    auto answer = [process, answered, onNothingOpened](bool opened) {
        if (*answered) return;
        *answered = true;
        if (!opened) onNothingOpened();
        process->deleteLater();
    };
    QObject::connect(process, &QProcess::finished, context, [answer](int code, QProcess::ExitStatus status) {
        answer(status == QProcess::NormalExit && code == 0);
    });
    QObject::connect(process, &QProcess::errorOccurred, context, [answer](QProcess::ProcessError error) {
        if (error == QProcess::FailedToStart) answer(false);
    });
    // An opener that hangs is given up on, and the user told.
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
    defaults.ownPreview = [](const QString& path) { PreviewWindow::showFile(path); };
    return defaults;
}

FileCommands::Services& FileCommands::services() {
    static Services current = defaultServices();
    return current;
}

void FileCommands::open(const QString& path) {
    if (services().openUrl) services().openUrl(QUrl::fromLocalFile(path));
}

void FileCommands::reveal(const QString& path) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)} << QString();
    callOrFallBack(message, [path] {
        if (services().openUrl) services().openUrl(QUrl::fromLocalFile(parentFolder(path)));
    });
}

void FileCommands::reveal(const std::string& path) {
    std::string absolute = path;
    if (absolute.empty() || absolute.front() != '/') {
        std::error_code failed;
        std::string here = std::filesystem::current_path(failed).string();
        if (here.empty() || here.back() != '/') here += '/';
        absolute = here + path;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << QStringList{fileUrl(absolute).toString(QUrl::FullyEncoded)} << QString();
    callOrFallBack(message, [folder = deletingLastPathComponent(absolute)] {
        if (services().openUrl) services().openUrl(fileUrl(folder.empty() ? "/" : folder));
    });
}

void FileCommands::reveal(const QStringList& paths) {
    if (paths.isEmpty()) return;
    QStringList urls;
    for (const auto& path : paths) urls << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded);
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowItems"));
    message << urls << QString();
    callOrFallBack(message, [first = paths.front()] {
        if (services().openUrl) services().openUrl(QUrl::fromLocalFile(parentFolder(first)));
    });
}

void FileCommands::quickLook(const QString& path) {
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.gnome.NautilusPreviewer"), QStringLiteral("/org/gnome/NautilusPreviewer"),
        QStringLiteral("org.gnome.NautilusPreviewer"), QStringLiteral("ShowFile"));
    // The file's URI, no parent window, and keep the preview open if it already shows.
    message << QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded) << 0 << false;
    callOrFallBack(message, [path] {
        if (services().ownPreview) services().ownPreview(path);
    });
}

void FileCommands::copyPath(const QString& path) {
    QClipboard* clipboard = QGuiApplication::clipboard();
    clipboard->clear();
    auto* data = new QMimeData;
    data->setText(path);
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
