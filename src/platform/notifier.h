#pragma once

// Desktop notifications: the low-space alert, the weekly clean's result, the weekly
// insight and the outcome of link-requested cleans. The models hold a Notifier so
// that tests can hand them a recording one.

#include <string>

namespace korvane {

class Notifier {
public:
    virtual ~Notifier() = default;
    // Asks for permission to notify where the desktop needs it; the answer is not examined.
    virtual void requestAuthorization() = 0;
    // Shows one notice at once; two equal notices are both shown. Never fails.
    virtual void send(const std::string& title, const std::string& body) = 0;
};

// The freedesktop.org notification service ("org.freedesktop.Notifications" on the
// session bus). Without a session bus, or with nobody serving the name, nothing is
// shown and nothing fails. The service asks no permission, so requesting it does
// nothing. An empty application name stands for a process that is not the desktop
// app (the bare command line): it never notifies.
class DesktopNotifier final : public Notifier {
public:
    explicit DesktopNotifier(std::string applicationName = "Korvane");
    void requestAuthorization() override {}
    void send(const std::string& title, const std::string& body) override;

private:
    std::string applicationName_;
};

}  // namespace korvane
