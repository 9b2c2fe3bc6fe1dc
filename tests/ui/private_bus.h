#pragma once

// A private D-Bus daemon for one test, with two Qt connections to it: `service()` for
// the stand-in desktop services the test registers, `client()` for the code under test.
// Both live on the test's thread, so the test runs the event loop while it waits.

#include <QDBusConnection>
#include <QString>

#include <signal.h>

#include <sstream>
#include <string>

#include "support/process.h"

namespace korvane::test {

class PrivateBus {
public:
    PrivateBus() {
        if (!hasProgram("dbus-daemon")) return;
        const ProcessResult started = run({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
        std::istringstream lines(started.output);
        std::string pid;
        std::getline(lines, address_);
        std::getline(lines, pid);
        daemon_ = std::atoi(pid.c_str());
        if (address_.empty() || daemon_ <= 0) return;
        const QString address = QString::fromStdString(address_);
        const QString tag = QString::number(counter()++);
        serviceName_ = QStringLiteral("service-") + tag;
        clientName_ = QStringLiteral("client-") + tag;
        QDBusConnection::connectToBus(address, serviceName_);
        QDBusConnection::connectToBus(address, clientName_);
    }

    ~PrivateBus() {
        if (!serviceName_.isEmpty()) {
            QDBusConnection::disconnectFromBus(serviceName_);
            QDBusConnection::disconnectFromBus(clientName_);
        }
        if (daemon_ > 0) ::kill(daemon_, SIGTERM);
    }

    PrivateBus(const PrivateBus&) = delete;
    PrivateBus& operator=(const PrivateBus&) = delete;

    bool running() const { return !serviceName_.isEmpty() && service().isConnected() && client().isConnected(); }
    QDBusConnection service() const { return QDBusConnection(serviceName_); }
    QDBusConnection client() const { return QDBusConnection(clientName_); }

private:
    static int& counter() {
        static int value = 0;
        return value;
    }

    std::string address_;
    int daemon_ = 0;
    QString serviceName_;
    QString clientName_;
};

}  // namespace korvane::test
