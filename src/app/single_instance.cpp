#include "app/single_instance.h"

#include <QDir>
#include <QFile>
#include <QLocalSocket>
#include <QUrl>

#include <pwd.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <optional>

namespace korvane {

namespace {

constexpr qint64 longestRequest = 64 * 1024;

// The process at the other end runs as this user. Anyone may put a socket in the shared
// temporary folder, and root may connect anywhere: neither gets a request or gives one.
bool peerIsThisUser(const QLocalSocket& socket) {
    ucred credentials{};
    socklen_t length = sizeof credentials;
    return ::getsockopt(static_cast<int>(socket.socketDescriptor()), SOL_SOCKET, SO_PEERCRED, &credentials,
                        &length) == 0 &&
           credentials.uid == ::getuid();
}

// A request travels as one line: its text percent-encoded, so that a line break in a
// folder's name or a link cannot end it early and start another request.
QByteArray encoded(const QString& request) {
    const qsizetype blank = request.indexOf(QLatin1Char(' '));
    if (blank < 0) return request.toUtf8() + '\n';
    return request.left(blank + 1).toUtf8() + QUrl::toPercentEncoding(request.mid(blank + 1)) + '\n';
}

// The runtime folder of this user, when the environment names one.
std::optional<QString> runtimeFolder() {
    // A runtime folder inherited from another user (su, sudo -E) is where that user's
    // instance listens, not ours.
    const QByteArray runtime = qgetenv("XDG_RUNTIME_DIR");
    struct stat info {};
    if (runtime.startsWith('/') && ::stat(runtime.constData(), &info) == 0 && S_ISDIR(info.st_mode) &&
        info.st_uid == ::getuid()) {
        return QString::fromLocal8Bit(runtime);
    }
    return std::nullopt;
}

// Makes the fallback folder when missing; absent when it is then a folder that only this
// user can reach, else a sentence that says whose or what it is.
std::optional<QString> makePrivateFolder(const QString& folder) {
    const QByteArray path = QFile::encodeName(folder);
    if (::mkdir(path.constData(), S_IRWXU) != 0 && errno != EEXIST) {
        return QStringLiteral("Couldn't make the folder %1: %2.")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    struct stat info {};
    if (::lstat(path.constData(), &info) != 0) {
        return QStringLiteral("Couldn't read the folder %1: %2.")
            .arg(folder, QString::fromLocal8Bit(std::strerror(errno)));
    }
    if (!S_ISDIR(info.st_mode)) {
        return QStringLiteral(
                   "%1 is taken: it is not a folder. Remove it, or set XDG_RUNTIME_DIR to a folder of "
                   "your own.")
            .arg(folder);
    }
    if (info.st_uid != ::getuid()) {
        const passwd* owner = ::getpwuid(info.st_uid);
        const QString name = owner ? QString::fromLocal8Bit(owner->pw_name) : QString::number(info.st_uid);
        return QStringLiteral(
                   "%1 is taken: it belongs to %2. Remove it, or set XDG_RUNTIME_DIR to a folder of "
                   "your own.")
            .arg(folder, name);
    }
    if ((info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return QStringLiteral("%1 is open to other users (mode %2); Korvane needs it for you alone (chmod 700 %1).")
            .arg(folder, QString::number(info.st_mode & 07777, 8));
    }
    return std::nullopt;
}

}  // namespace

QString SingleInstance::fallbackFolder() {
    return QDir::tempPath() + QStringLiteral("/korvane-%1").arg(::getuid());
}

QString SingleInstance::socketPath() {
    return runtimeFolder().value_or(fallbackFolder()) + QStringLiteral("/korvane.socket");
}

bool SingleInstance::handOver(const QString& request, int timeoutMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    if (!peerIsThisUser(socket)) return false;
    socket.write(encoded(request));
    if (!socket.waitForBytesWritten(timeoutMilliseconds)) return false;
    // The instance answers once it has taken the request, so the sender may exit.
    if (!socket.waitForReadyRead(timeoutMilliseconds)) return false;
    socket.disconnectFromServer();
    return true;
}

SingleInstance::SingleInstance(QObject* parent) : QObject(parent) {
    server_.setSocketOptions(QLocalServer::UserAccessOption);
    connect(&server_, &QLocalServer::newConnection, this, [this] {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            if (!peerIsThisUser(*socket)) {
                socket->abort();
                socket->deleteLater();
                continue;
            }
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
        }
    });
}

bool SingleInstance::listen() {
    if (!runtimeFolder()) {
        // Whoever could make this folder, or put a lock or a socket in it, could keep
        // every launch from starting or listen in our place.
        if (auto taken = makePrivateFolder(fallbackFolder())) {
            listenError_ = *taken;
            return false;
        }
    }
    const QString path = socketPath();
    // Whoever holds the lock is the instance: of two launches at the same moment only one
    // gets past it (the other would otherwise take the socket's name from the first), and
    // a crashed instance's lock goes with its process.
    lock_ = FileDescriptor(
        ::open(QFile::encodeName(path + QStringLiteral(".lock")).constData(), O_RDONLY | O_CREAT | O_NOFOLLOW | O_CLOEXEC,
               S_IRUSR | S_IWUSR));
    if (!lock_.isOpen() || ::flock(lock_.get(), LOCK_EX | LOCK_NB) != 0) {
        lock_.reset();
        return false;
    }
    // With the lock held, a socket at the path answers nobody: a crashed instance left it.
    QLocalServer::removeServer(path);
    if (server_.listen(path)) return true;
    listenError_ = server_.errorString();
    lock_.reset();
    return false;
}

void SingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > longestRequest) socket->abort();
        return;
    }
    // One request per connection: nothing after its line is read.
    socket->disconnect(this);
    QByteArray line = socket->readLine(longestRequest);
    if (!line.endsWith('\n')) {
        socket->abort();
        return;
    }
    line.chop(1);
    socket->write("ok\n");
    socket->flush();
    const qsizetype blank = line.indexOf(' ');
    const QByteArray kind = blank < 0 ? line : line.left(blank);
    const QString payload = blank < 0 ? QString() : QString::fromUtf8(QByteArray::fromPercentEncoding(line.mid(blank + 1)));
    if (kind == "link") {
        emit linkReceived(payload);
    } else if (kind == "analyze") {
        emit analyzeReceived(payload);
    } else if (line == "open") {
        emit openReceived();
    }
}

}  // namespace korvane
