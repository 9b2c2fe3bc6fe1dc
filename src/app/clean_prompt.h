#pragma once

// Asks the user before a link cleans anything: "Clean <name> (<size>)?" as a desktop
// notification with a "Clean" action when the notification server offers actions, else
// as a small dialog of its own. Only the "Clean" action or button says yes; closing,
// dismissing or ignoring the question for five minutes says no. It never opens the popover.
//
// Nothing here waits on the bus: every call to the notification server is asynchronous
// and has a time limit, and its reply is handled on the main thread. A server that never
// answers costs the time limit, after which the dialog asks instead.

#include <QDBusConnection>
#include <QObject>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>

namespace korvane {

class CleanPrompt : public QObject {
    Q_OBJECT
public:
    // How long one call to the notification server may take before the dialog asks.
    static constexpr int defaultCallTimeout = 3000;

    explicit CleanPrompt(QObject* parent = nullptr);
    // On another bus (tests use a private one) and with another time limit.
    CleanPrompt(QDBusConnection bus, int callTimeout, QObject* parent = nullptr);

    static QString question(const std::string& name, std::int64_t bytes);

    // Returns at once; `answer` runs later on this object's thread, exactly once, unless
    // this object is gone by then (its open questions go with it).
    void ask(const std::string& name, std::int64_t bytes, std::function<void(bool)> answer);

private:
    void askByNotification(const QString& text, std::function<void(bool)> answer);
    void askByDialog(const QString& text, std::function<void(bool)> answer);

    QDBusConnection bus_;
    int callTimeout_;
};

}  // namespace korvane
