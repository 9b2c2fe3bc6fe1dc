#pragma once

// One tray app per user. The first instance holds a lock beside a local socket named for
// the user and listens on it; a later launch with a link or a folder hands its request
// over and exits. A socket left behind by a crashed instance is replaced; a socket or a
// peer of another user is never talked to.

#include <QLocalServer>
#include <QObject>
#include <QString>

#include "platform/file_descriptor.h"

namespace korvane {

class SingleInstance : public QObject {
    Q_OBJECT
public:
    // $XDG_RUNTIME_DIR/korvane.socket when that folder is this user's own, else
    // korvane.socket in `fallbackFolder()`.
    static QString socketPath();
    // Without a runtime folder of the user's: "korvane-<uid>" in the temporary folder,
    // made by `listen()` for this user alone (0700). Anyone may make that name first in a
    // shared /tmp, so it is used only when it is this user's and no one else's.
    static QString fallbackFolder();

    // Sends the request to a running instance of this user; false when none answers.
    static bool handOver(const QString& request, int timeoutMilliseconds = 1000);

    // Requests: "link <url>", "analyze <path>" and "open", one per connection.
    static QString linkRequest(const QString& url) { return QStringLiteral("link ") + url; }
    static QString analyzeRequest(const QString& path) { return QStringLiteral("analyze ") + path; }
    static QString openRequest() { return QStringLiteral("open"); }

    explicit SingleInstance(QObject* parent = nullptr);

    // Starts listening; false when another instance holds the lock or the socket, or
    // when the socket cannot be made or its folder is taken (then `listenError` says why).
    bool listen();
    const QString& listenError() const { return listenError_; }

signals:
    void linkReceived(const QString& url);
    void analyzeReceived(const QString& path);
    void openReceived();

private:
    void read(class QLocalSocket* socket);

    QLocalServer server_;
    FileDescriptor lock_{-1};
    QString listenError_;
};

}  // namespace korvane
