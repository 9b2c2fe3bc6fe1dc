#include "ui/file_commands.h"

#include <QClipboard>
#include <QCoreApplication>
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

#include <signal.h>
#include <sys/types.h>
#include <unistd.h>

#include <algorithm>
#include <filesystem>
#include <vector>

#include "platform/path_parts.h"
#include "platform/process.h"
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

// Sends `signal` to the process group `group` leads. There is none below 2: kill() would
// take 0 for the app's own group and -1 for every process it may signal.
void signalGroup(pid_t group, int signal) {
    if (group > 1) ::kill(-group, signal);
}

// One "gio open trash:///": gio hands the location to the desktop's default file manager
// and exits with its verdict. It runs in a process group of its own, so whatever it starts
// while it runs can be stopped with it, the way an outside tool past its limit is: the
// group is asked to stop, and made to after the stop grace. A gio that ends by itself
// leaves its group alone, since a file manager it started is the user's window now.
// The run belongs to no caller: one closed while gio still runs (a card rebuilt, a window
// gone) is not told how it ended.
class GioRun : public QObject {
public:
    GioRun(QObject* caller, std::function<void()> onNothingOpened)
        : QObject(QCoreApplication::instance()), caller_(caller), onNothingOpened_(std::move(onNothingOpened)) {
        running().push_back(this);
    }
    ~GioRun() override {
        stopAtOnce({this});
        std::erase(running(), this);
    }
    GioRun(const GioRun&) = delete;
    GioRun& operator=(const GioRun&) = delete;

    void start(const QString& gio, std::chrono::milliseconds timeLimit) {
        process_.setChildProcessModifier([] { ::setpgid(0, 0); });
        // Nothing it prints is read, and a terminal is no place for it to ask anything.
        process_.setStandardInputFile(QProcess::nullDevice());
        process_.setStandardOutputFile(QProcess::nullDevice());
        process_.setStandardErrorFile(QProcess::nullDevice());
        connect(&process_, &QProcess::finished, this,
                [this](int code, QProcess::ExitStatus status) { ended(status == QProcess::NormalExit && code == 0); });
        connect(&process_, &QProcess::errorOccurred, this, [this](QProcess::ProcessError error) {
            if (error == QProcess::FailedToStart) ended(false);
        });
        // The app quits without waiting for its objects to go, so quitting itself stops
        // gio; the first run to hear of it stops them all, with one grace for all.
        if (auto* application = QCoreApplication::instance()) {
            connect(application, &QCoreApplication::aboutToQuit, this, [] { stopAtOnce(running()); });
        }
        QTimer::singleShot(timeLimit, this, [this] { timeUp(); });
        process_.start(gio, {QStringLiteral("open"), QStringLiteral("trash:///")});
        group_ = static_cast<pid_t>(process_.processId());
        // Set on both sides of the fork, so the group exists whichever side runs first.
        if (group_ > 1) ::setpgid(group_, group_);
    }

private:
    // The runs that exist, each until it is deleted (on the main thread, as they all are).
    static std::vector<GioRun*>& running() {
        static std::vector<GioRun*> runs;
        return runs;
    }

    void answer(bool opened) {
        if (answered_) return;
        answered_ = true;
        if (!opened && caller_) onNothingOpened_();
    }

    void ended(bool opened) {
        if (ended_) return;
        ended_ = true;
        answer(opened);
        // Stopped at its limit: the end of the grace takes what it left behind, then the run.
        if (stopping_ && group_ > 1) return;
        group_ = 0;
        deleteLater();
    }

    // An opener that hangs is given up on, and the user told.
    void timeUp() {
        if (ended_ || group_ <= 1) return;
        answer(false);
        stopping_ = true;
        signalGroup(group_, SIGTERM);
        QTimer::singleShot(processStopGrace, this, [this] {
            signalGroup(group_, SIGKILL);
            group_ = 0;
            if (ended_) deleteLater();
        });
    }

    // The app quits (or the runs go with its objects): nobody is told any more, and
    // nothing of gio's is left running. Every group is asked to stop, then, once its gio
    // has ended or the grace is over, made to; a gio that takes its stop politely holds
    // the quit up for no time.
    static void stopAtOnce(const std::vector<GioRun*>& runs) {
        const auto graceOver = std::chrono::steady_clock::now() + processStopGrace;
        for (GioRun* run : runs) {
            run->answered_ = true;
            run->process_.disconnect(run);
            if (run->group_ > 1 && !run->stopping_) signalGroup(run->group_, SIGTERM);
            run->stopping_ = true;
        }
        for (GioRun* run : runs) {
            if (run->group_ <= 1) continue;
            const auto left =
                std::chrono::duration_cast<std::chrono::milliseconds>(graceOver - std::chrono::steady_clock::now());
            if (left.count() > 0) run->process_.waitForFinished(static_cast<int>(left.count()));
        }
        for (GioRun* run : runs) {
            if (run->group_ <= 1) continue;
            signalGroup(run->group_, SIGKILL);
            run->group_ = 0;
            run->process_.waitForFinished(static_cast<int>(processStopGrace.count()));
        }
    }

    QProcess process_;
    QPointer<QObject> caller_;
    std::function<void()> onNothingOpened_;
    pid_t group_ = 0;  // gio's process group while something of it may still need stopping
    bool answered_ = false;
    bool ended_ = false;
    bool stopping_ = false;
};

void openWithGio(QObject* context, std::function<void()> onNothingOpened, std::chrono::milliseconds timeLimit) {
    const QString gio = QStandardPaths::findExecutable(QStringLiteral("gio"));
    if (gio.isEmpty()) {
        onNothingOpened();
        return;
    }
    (new GioRun(context, std::move(onNothingOpened)))->start(gio, timeLimit);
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

void FileCommands::openTrash(QObject* context, std::function<void()> onNothingOpened,
                             std::chrono::milliseconds gioTimeLimit) {
    QDBusConnection bus = services().bus;
    if (!bus.isConnected()) {
        openWithGio(context, std::move(onNothingOpened), gioTimeLimit);
        return;
    }
    QDBusMessage message = QDBusMessage::createMethodCall(
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("/org/freedesktop/FileManager1"),
        QStringLiteral("org.freedesktop.FileManager1"), QStringLiteral("ShowFolders"));
    message << QStringList{QStringLiteral("trash:///")} << QString();
    auto* watcher = new QDBusPendingCallWatcher(bus.asyncCall(message, busLimit), context);
    QObject::connect(
        watcher, &QDBusPendingCallWatcher::finished, context,
        [context, onNothingOpened = std::move(onNothingOpened), gioTimeLimit](QDBusPendingCallWatcher* call) {
            call->deleteLater();
            if (call->isError()) openWithGio(context, onNothingOpened, gioTimeLimit);
        });
}

}  // namespace korvane
