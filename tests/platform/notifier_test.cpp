/*
 * Checks that DesktopNotifier sends each notice over the session D-Bus to whatever owns the
 * notification service's name, and that it returns without failing or hanging when nobody serves
 * or no bus exists. PrivateSessionBus starts its own dbus-daemon and points
 * DBUS_SESSION_BUS_ADDRESS at it. On request it runs a thread that owns the
 * org.freedesktop.Notifications name and records each Notify call under a mutex, and the test
 * polls received() for what came. Construct the bus, check running(), and call
 * serveNotifications() before any notifier sends; the destructor joins the thread before it stops
 * the daemon and restores the variable.
 */
#include "platform/notifier.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <systemd/sd-bus.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <sstream>
#include <thread>

#include "support/patience.h"
#include "support/process.h"

namespace korvane::test {

namespace {

// Only the application, title and body of a call are kept, and the defaulted == compares all
// three, so EXPECT_EQ on a vector checks both content and order.
struct Notice {
    std::string application;
    std::string title;
    std::string body;
    bool operator==(const Notice&) const = default;
};

// A private session bus (its own dbus-daemon) with a recording stand-in for the
// desktop's notification service on it. The process's DBUS_SESSION_BUS_ADDRESS points
// at it while the fixture lives.
class PrivateSessionBus {
public:
    PrivateSessionBus() {
        // With --fork and both print options, dbus-daemon writes its address and then its pid on
        // separate lines to the captured output, and the two getline calls below depend on that
        // order.
        const auto started = run({"dbus-daemon", "--session", "--fork", "--print-address=1", "--print-pid=1"});
        std::istringstream lines(started.output);
        std::string pid;
        std::getline(lines, address_);
        std::getline(lines, pid);
        // atoi yields 0 for a missing or non-numeric pid line, so running() reports false and the
        // destructor sends no signal.
        daemon_ = std::atoi(pid.c_str());
        // An unset variable and an empty one are both saved as empty, so the destructor unsets the
        // variable in either case.
        saved_ = std::getenv("DBUS_SESSION_BUS_ADDRESS") ? std::getenv("DBUS_SESSION_BUS_ADDRESS") : "";
        ::setenv("DBUS_SESSION_BUS_ADDRESS", address_.c_str(), 1);
    }

    ~PrivateSessionBus() {
        // stop_ is set before the join because the service loop only ends once it sees the flag;
        // the daemon is killed only after the thread has closed its connection.
        stop_ = true;
        if (service_.joinable()) service_.join();
        if (daemon_ > 0) ::kill(daemon_, SIGTERM);
        if (saved_.empty())
            ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
        else
            ::setenv("DBUS_SESSION_BUS_ADDRESS", saved_.c_str(), 1);
    }

    bool running() const { return daemon_ > 0 && !address_.empty(); }

    // Serves org.freedesktop.Notifications until the fixture goes away.
    void serveNotifications() {
        // ready sits on this stack frame and is captured by reference, which is sound only because
        // the wait loop below keeps the frame alive until the thread has set it.
        std::atomic<bool> ready = false;
        service_ = std::thread([this, &ready] {
            sd_bus* bus = nullptr;
            sd_bus_slot* slot = nullptr;
            // The connection goes to the address the constructor exported, and `this` is the
            // vtable's userdata, which notify casts back. On any failure ready is still set, so
            // the caller does not wait forever and simply records no notices.
            if (sd_bus_open_user(&bus) < 0 ||
                sd_bus_add_object_vtable(bus, &slot, "/org/freedesktop/Notifications", "org.freedesktop.Notifications",
                                         vtable, this) < 0 ||
                sd_bus_request_name(bus, "org.freedesktop.Notifications", 0) < 0) {
                ready = true;
                sd_bus_flush_close_unref(bus);
                return;
            }
            ready = true;
            while (!stop_) {
                // A positive result means a message was handled, so more may be queued and the
                // loop goes round without waiting; otherwise it waits at most 50'000 µs (50 ms),
                // which bounds how long stop_ goes unseen.
                if (sd_bus_process(bus, nullptr) > 0) continue;
                sd_bus_wait(bus, 50'000);
            }
            sd_bus_slot_unref(slot);
            sd_bus_flush_close_unref(bus);
        });
        while (!ready) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }

    // The notices received, once `count` have come (or a loaded machine's patience has
    // run out: the bus daemon and the service thread may be slow to pass them on).
    std::vector<Notice> received(std::size_t count) {
        // patience comes from support/patience.h and is read as milliseconds here.
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(patience);
        while (std::chrono::steady_clock::now() < deadline) {
            {
                std::lock_guard lock(mutex_);
                // The wait ends as soon as `count` notices are in; on timeout all that came is
                // returned, possibly fewer, so callers compare the whole vector or its size.
                if (notices_.size() >= count) break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        std::lock_guard lock(mutex_);
        return notices_;
    }

private:
    static int notify(sd_bus_message* message, void* self, sd_bus_error*) {
        const char* application = nullptr;
        std::uint32_t replaces = 0;
        const char* icon = nullptr;
        const char* title = nullptr;
        const char* body = nullptr;
        // Only the first five arguments are read, and the replaces id and icon are dropped.
        int result = sd_bus_message_read(message, "susss", &application, &replaces, &icon, &title, &body);
        if (result < 0) return result;
        auto* bus = static_cast<PrivateSessionBus*>(self);
        std::lock_guard lock(bus->mutex_);
        bus->notices_.push_back({application, title, body});
        // The reply id is the count after the push, so ids run 1, 2, 3 in arrival order.
        return sd_bus_reply_method_return(message, "u", static_cast<std::uint32_t>(bus->notices_.size()));
    }

    // The in-signature lists every argument a Notify call carries, although notify reads only
    // five; the unprivileged flag lets any peer on the bus call it.
    static constexpr sd_bus_vtable vtable[] = {
        SD_BUS_VTABLE_START(0),
        SD_BUS_METHOD("Notify", "susssasa{sv}i", "u", notify, SD_BUS_VTABLE_UNPRIVILEGED),
        SD_BUS_VTABLE_END,
    };

    std::string address_;
    std::string saved_;
    pid_t daemon_ = -1;
    std::thread service_;
    // Atomic because the destructor writes it while the service thread reads it.
    std::atomic<bool> stop_ = false;
    // Guards notices_ between notify on the service thread and received() on the test thread.
    std::mutex mutex_;
    std::vector<Notice> notices_;
};

}  // namespace

TEST(DesktopNotifier, DeliversEveryNoticeToTheSessionService) {
    if (!hasProgram("dbus-daemon")) GTEST_SKIP() << "dbus-daemon is not installed";
    PrivateSessionBus bus;
    ASSERT_TRUE(bus.running());
    bus.serveNotifications();

    DesktopNotifier notifier;
    notifier.requestAuthorization();
    notifier.send("Disk almost full", "12 GB left on Home");
    // Identical notices are not merged, so the service receives both.
    notifier.send("Disk almost full", "12 GB left on Home");  // the same notice twice: shown twice
    notifier.send("Cleaned caches-\xff", "Freed 1.2 GB.");    // a raw file name is made valid text
    const std::vector<Notice> expected = {
        {"Korvane", "Disk almost full", "12 GB left on Home"},
        {"Korvane", "Disk almost full", "12 GB left on Home"},
        {"Korvane", "Cleaned caches-\xef\xbf\xbd", "Freed 1.2 GB."},
    };
    EXPECT_EQ(bus.received(3), expected);

    // The bare command line has no application identity and never notifies.
    DesktopNotifier bare("");
    bare.requestAuthorization();
    bare.send("Not shown", "");
    notifier.send("After", "");
    const auto all = bus.received(4);
    ASSERT_EQ(all.size(), 4u);
    EXPECT_EQ(all.back().title, "After");
}

// First, a bus on which nobody owns the service name; then an address whose socket path does not
// exist. In both cases send must simply return.
TEST(DesktopNotifier, WithoutABusOrAServiceNothingFails) {
    {
        PrivateSessionBus bus;  // a bus where nobody serves notifications
        if (!bus.running()) GTEST_SKIP() << "dbus-daemon is not available";
        DesktopNotifier().send("Nobody listens", "");
    }
    const char* saved = std::getenv("DBUS_SESSION_BUS_ADDRESS");
    // The value is copied because setenv may invalidate the pointer that getenv returned.
    const std::string previous = saved ? saved : "";
    ::setenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=/nonexistent/bus", 1);
    const auto start = std::chrono::steady_clock::now();
    DesktopNotifier().send("No bus", "");
    // The five-second bound catches a send that blocks on the unreachable bus.
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(5));
    if (saved)
        ::setenv("DBUS_SESSION_BUS_ADDRESS", previous.c_str(), 1);
    else
        ::unsetenv("DBUS_SESSION_BUS_ADDRESS");
}

}  // namespace korvane::test
