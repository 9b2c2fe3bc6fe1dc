#include "app/single_instance.h"

#include <QDir>
#include <QLocalSocket>

#include <unistd.h>

namespace korvane {

namespace {

constexpr qint64 longestRequest = 64 * 1024;

}  // namespace

QString SingleInstance::socketPath() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QDir::isAbsolutePath(runtime)) return runtime + QStringLiteral("/korvane.socket");
    return QDir::tempPath() + QStringLiteral("/korvane-%1.socket").arg(::getuid());
}

bool SingleInstance::handOver(const QString& request, int timeoutMilliseconds) {
    QLocalSocket socket;
    socket.connectToServer(socketPath());
    if (!socket.waitForConnected(timeoutMilliseconds)) return false;
    socket.write(request.toUtf8() + '\n');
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
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        }
    });
}

bool SingleInstance::listen() {
    const QString path = socketPath();
    // Ask first: with access options Qt binds elsewhere and renames over the path, which
    // would take the name from a running instance instead of failing.
    QLocalSocket probe;
    probe.connectToServer(path);
    if (probe.waitForConnected(500)) return false;
    // Nobody answers: a crashed instance left the socket behind.
    QLocalServer::removeServer(path);
    return server_.listen(path);
}

void SingleInstance::read(QLocalSocket* socket) {
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > longestRequest) socket->abort();
        return;
    }
    const QString line = QString::fromUtf8(socket->readLine(longestRequest)).chopped(1);
    socket->write("ok\n");
    socket->flush();
    if (line.startsWith(QLatin1String("link "))) {
        emit linkReceived(line.mid(5));
    } else if (line.startsWith(QLatin1String("analyze "))) {
        emit analyzeReceived(line.mid(8));
    } else if (line == QLatin1String("open")) {
        emit openReceived();
    }
}

}  // namespace korvane
