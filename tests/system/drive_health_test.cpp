// Drive health over a recorded /sys tree, a recording UDisks2 stand-in served on a
// private bus, and recorded smartctl answers.

#include <gtest/gtest.h>

#include <signal.h>
#include <sys/wait.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <atomic>
#include <cstring>
#include <thread>

#include "support/scoped_environment.h"
#include "support/temp_tree.h"
#include "system/drive_health.h"

namespace korvane {
namespace {

using test::TempTree;

// A dbus-daemon of the test's own; its address goes into DBUS_SYSTEM_BUS_ADDRESS.
class PrivateBus {
public:
    // The child points its stdout at the pipe and runs dbus-daemon, which prints its address
    // there. If the exec fails, `_exit(127)` ends the child, the pipe reaches EOF, and `address_`
    // stays empty, which the tests treat as a skip. If `pipe` fails, `daemon_` stays -1.
    PrivateBus() {
        int output[2];
        if (::pipe(output) != 0) return;
        daemon_ = ::fork();
        if (daemon_ == 0) {
            ::dup2(output[1], 1);
            ::close(output[0]);
            ::execlp("dbus-daemon", "dbus-daemon", "--session", "--nofork", "--print-address=1",
                     static_cast<char*>(nullptr));
            ::_exit(127);
        }
        ::close(output[1]);
        // At most 511 bytes are read, leaving one byte of the 512-byte buffer unused.
        char buffer[512];
        std::size_t used = 0;
        while (used < sizeof buffer - 1) {
            const ssize_t count = ::read(output[0], buffer + used, sizeof buffer - 1 - used);
            if (count <= 0) break;
            used += static_cast<std::size_t>(count);
            // Reading stops at the first newline rather than waiting for EOF. With `--nofork` the
            // daemon keeps running and keeps its stdout open.
            if (std::memchr(buffer, '\n', used)) break;
        }
        ::close(output[0]);
        address_.assign(buffer, used);
        // The newline and anything after it are cut off, leaving only the address.
        if (const auto end = address_.find('\n'); end != std::string::npos) address_.resize(end);
    }
    // The daemon is terminated and reaped, but only when the fork succeeded. A failed fork leaves
    // `daemon_` at -1 and skips this.
    ~PrivateBus() {
        if (daemon_ > 0) {
            ::kill(daemon_, SIGTERM);
            ::waitpid(daemon_, nullptr, 0);
        }
    }
    const std::string& address() const { return address_; }

private:
    pid_t daemon_ = -1;
    std::string address_;
};

// Serves GetManagedObjects under org.freedesktop.UDisks2 with a fixed tree (a SATA
// drive whose SMART check fails, its partition, and three NVMe drives as UDisks 2.10
// describes them: healthy, with critical warnings, and never read) and counts the calls.
class FakeUDisks {
public:
    // Connects as a client to the given bus, takes the UDisks2 name, and handles calls on the
    // UDisks2 root path. `ready_` becomes true only once `sd_bus_start` succeeds. A thread keeps
    // processing messages until stopped. Each wait is capped at 50'000 microseconds, so
    // `stopping_` is seen within 50 ms.
    explicit FakeUDisks(const std::string& address) {
        sd_bus_new(&bus_);
        sd_bus_set_address(bus_, address.c_str());
        sd_bus_set_bus_client(bus_, 1);
        if (sd_bus_start(bus_) < 0) return;
        sd_bus_request_name(bus_, "org.freedesktop.UDisks2", 0);
        sd_bus_add_object(bus_, nullptr, "/org/freedesktop/UDisks2", &FakeUDisks::handle, this);
        ready_ = true;
        thread_ = std::thread([this] {
            while (!stopping_) {
                if (sd_bus_process(bus_, nullptr) > 0) continue;
                sd_bus_wait(bus_, 50'000);
            }
        });
    }
    // The thread must be joined before the bus is closed, because it uses `bus_`. If the start
    // failed, no thread was created and only the bus is released.
    ~FakeUDisks() {
        stopping_ = true;
        if (thread_.joinable()) thread_.join();
        sd_bus_flush_close_unref(bus_);
    }
    bool ready() const { return ready_; }
    // `calls_` is atomic because the bus thread increments it while the test thread reads it.
    int calls() const { return calls_; }

private:
    // Appends one `{sv}` entry. `ay` values are the bytes of a C string including its terminating
    // NUL. `as` values are a null-terminated array of strings. Any other type goes through
    // `sd_bus_message_append_basic`: `s` and `o` take the string pointer itself, numbers and `b`
    // take a pointer to the value.
    static void property(sd_bus_message* reply, const char* name, const char* type, const void* value) {
        sd_bus_message_open_container(reply, 'e', "sv");
        sd_bus_message_append(reply, "s", name);
        sd_bus_message_open_container(reply, 'v', type);
        if (std::strcmp(type, "ay") == 0) {
            const char* text = static_cast<const char*>(value);
            sd_bus_message_append_array(reply, 'y', text, std::strlen(text) + 1);
        } else if (std::strcmp(type, "as") == 0) {
            sd_bus_message_append_strv(reply, const_cast<char**>(static_cast<const char* const*>(value)));
        } else if (type[0] == 's' || type[0] == 'o') {
            sd_bus_message_append_basic(reply, type[0], value);
        } else {
            sd_bus_message_append_basic(reply, type[0], value);
        }
        sd_bus_message_close_container(reply);
        sd_bus_message_close_container(reply);
    }
    // Leaves two containers open, the object entry and its interface array. A single `end` closes
    // both, and `beginInterface` pairs with `end` the same way.
    static void beginObject(sd_bus_message* reply, const char* path) {
        sd_bus_message_open_container(reply, 'e', "oa{sa{sv}}");
        sd_bus_message_append(reply, "o", path);
        sd_bus_message_open_container(reply, 'a', "{sa{sv}}");
    }
    static void beginInterface(sd_bus_message* reply, const char* name) {
        sd_bus_message_open_container(reply, 'e', "sa{sv}");
        sd_bus_message_append(reply, "s", name);
        sd_bus_message_open_container(reply, 'a', "{sv}");
    }
    static void end(sd_bus_message* reply) {
        sd_bus_message_close_container(reply);
        sd_bus_message_close_container(reply);
    }

    // Any call other than `GetManagedObjects` returns 0 and is left unhandled. Each
    // `GetManagedObjects` call is counted and answered with the whole fixed `a{oa{sa{sv}}}` tree.
    static int handle(sd_bus_message* call, void* data, sd_bus_error*) {
        auto* self = static_cast<FakeUDisks*>(data);
        if (!sd_bus_message_is_method_call(call, "org.freedesktop.DBus.ObjectManager", "GetManagedObjects")) return 0;
        ++self->calls_;
        sd_bus_message* reply = nullptr;
        sd_bus_message_new_method_return(call, &reply);
        sd_bus_message_open_container(reply, 'a', "{oa{sa{sv}}}");
        const char* sataDrive = "/org/freedesktop/UDisks2/drives/Crucial_MX500";
        const int yes = 1;
        // 500107862016 bytes equals the 976773168 sectors of 512 bytes that `recordDrives` writes
        // for sda.
        const std::uint64_t sataSize = 500107862016;
        beginObject(reply, sataDrive);
        beginInterface(reply, "org.freedesktop.UDisks2.Drive");
        property(reply, "Model", "s", "CT500MX500SSD1");
        property(reply, "Size", "t", &sataSize);
        end(reply);
        beginInterface(reply, "org.freedesktop.UDisks2.Drive.Ata");
        property(reply, "SmartSupported", "b", &yes);
        property(reply, "SmartEnabled", "b", &yes);
        property(reply, "SmartFailing", "b", &yes);
        end(reply);
        end(reply);
        // sda and sda1 both point at the SATA drive. Only sda1 carries a Partition interface, and
        // the tests expect no separate drive for it.
        for (const char* name : {"sda", "sda1"}) {
            const std::string path = std::string("/org/freedesktop/UDisks2/block_devices/") + name;
            const std::string device = std::string("/dev/") + name;
            beginObject(reply, path.c_str());
            beginInterface(reply, "org.freedesktop.UDisks2.Block");
            property(reply, "Device", "ay", device.c_str());
            property(reply, "Drive", "o", sataDrive);
            end(reply);
            if (std::strcmp(name, "sda1") == 0) {
                beginInterface(reply, "org.freedesktop.UDisks2.Partition");
                const std::uint32_t number = 1;
                property(reply, "Number", "u", &number);
                end(reply);
            }
            end(reply);
        }
        struct Nvme {
            const char* drive;
            const char* device;
            std::uint64_t updated;
            // Each warning list ends with nullptr, so `{nullptr}` is an empty list.
            const char* warnings[3];
        };
        const Nvme nvmes[] = {
            {"/org/freedesktop/UDisks2/drives/WD_SN810", "/dev/nvme0n1", 1'700'000'000, {nullptr}},
            {"/org/freedesktop/UDisks2/drives/Worn", "/dev/nvme1n1", 1'700'000'000, {"spare", "temperature", nullptr}},
            {"/org/freedesktop/UDisks2/drives/Unread", "/dev/nvme2n1", 0, {nullptr}},
        };
        // 2000409264 sectors × 512 = 1024209543168 bytes, the same as the /sys size recorded for
        // nvme0n1.
        const std::uint64_t nvmeSize = 2000409264ULL * 512;
        for (const Nvme& nvme : nvmes) {
            beginObject(reply, nvme.drive);
            beginInterface(reply, "org.freedesktop.UDisks2.Drive");
            property(reply, "Model", "s", "WD PC SN810 SDCQNRY-1T00");
            property(reply, "Size", "t", &nvmeSize);
            end(reply);
            beginInterface(reply, "org.freedesktop.UDisks2.NVMe.Controller");
            property(reply, "SmartUpdated", "t", &nvme.updated);
            property(reply, "SmartCriticalWarning", "as", nvme.warnings);
            end(reply);
            end(reply);
            // Skipping the five characters of "/dev/" leaves the kernel name, for example
            // "nvme0n1", at the end of the block path.
            const std::string block = std::string("/org/freedesktop/UDisks2/block_devices/") + (nvme.device + 5);
            beginObject(reply, block.c_str());
            beginInterface(reply, "org.freedesktop.UDisks2.Block");
            property(reply, "Device", "ay", nvme.device);
            property(reply, "Drive", "o", nvme.drive);
            end(reply);
            end(reply);
        }
        sd_bus_message_close_container(reply);
        // A null bus sends the reply on the bus the message belongs to. Returning 1 marks the call
        // handled, while a negative result passes the send error on.
        const int result = sd_bus_send(nullptr, reply, nullptr);
        sd_bus_message_unref(reply);
        return result < 0 ? result : 1;
    }

    sd_bus* bus_ = nullptr;
    std::thread thread_;
    std::atomic<bool> stopping_{false};
    std::atomic<int> calls_{0};
    bool ready_ = false;
};

// sda has no model file, so its model must come from UDisks or fall back. nvme0n1's model is
// padded with spaces. In the tests, a `discard_max_bytes` of 0 goes with false in DriveInfo's last
// field, and a nonzero value goes with true.
void recordDrives(TempTree& root) {
    root.mkdir("sys/block/sda/device");
    root.write("sys/block/sda/size", "976773168\n");
    root.write("sys/block/sda/queue/discard_max_bytes", "2147450880\n");
    root.mkdir("sys/block/nvme0n1/device");
    root.write("sys/block/nvme0n1/device/model", "WD PC SN810 SDCQNRY-1T00       \n");
    root.write("sys/block/nvme0n1/size", "2000409264\n");
    root.write("sys/block/nvme0n1/queue/discard_max_bytes", "0\n");
    // Not drives: a loop device, zram, and a block device with nothing behind it.
    root.mkdir("sys/block/loop0/device");
    root.mkdir("sys/block/zram0/device");
    // vdx has a size but no device directory. Like loop0 and zram0, it is expected to be left out
    // of the result.
    root.write("sys/block/vdx/size", "8\n");
}

// Both drives go to the `smartctl` callback, but only nvme0n1 gets an answer. sda's verdict
// "Failing" therefore comes from UDisks's SmartFailing, and its model and size also come from
// UDisks. UDisks is expected to be asked exactly once.
TEST(DriveHealthTest, CombinesSysUDisksAndSmartctl) {
    PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    test::ScopedEnvironment environment;
    // The variable is set so that `DriveHealth` finds the private bus as its system bus.
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    FakeUDisks udisks(bus.address());
    ASSERT_TRUE(udisks.ready());

    TempTree root;
    recordDrives(root);
    auto sources = DriveHealth::Sources::system();
    sources.root = root.path();
    std::vector<std::string> asked;
    sources.smartctl = [&](const std::string& device) -> std::optional<std::string> {
        asked.push_back(device);
        // The callback receives the device path under the test root, not a bare "/dev/nvme0n1".
        if (device == root.path() + "/dev/nvme0n1") return R"({"smart_status":{"passed":true,"nvme":{"value":0}}})";
        return std::nullopt;  // no right to open the SATA drive
    };
    const auto drives = DriveHealth::read(sources);
    EXPECT_EQ(udisks.calls(), 1);
    EXPECT_EQ(asked.size(), 2u);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0], (DriveInfo{"nvme0n1", "WD PC SN810 SDCQNRY-1T00", 2000409264LL * 512, "Verified", false}));
    EXPECT_EQ(drives[1], (DriveInfo{"sda", "CT500MX500SSD1", 500107862016LL, "Failing", true}));
}

// A default-built `Sources` has neither UDisks nor `smartctl`. The blank model falls back to
// "Drive", the size is 976773168 × 512 from /sys, and no verdict is given.
TEST(DriveHealthTest, WithoutUDisksOrSmartctlOnlySysFacts) {
    TempTree root;
    recordDrives(root);
    root.write("sys/block/sda/device/model", "  \n");
    DriveHealth::Sources sources;
    sources.root = root.path();
    const auto drives = DriveHealth::read(sources);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[1], (DriveInfo{"sda", "Drive", 976773168LL * 512, std::nullopt, true}));
    EXPECT_FALSE(drives[0].smartStatus);
    // A bus without the service: the read goes on without it.
    PrivateBus bus;
    // Without a daemon the test returns quietly instead of skipping, so the /sys checks above
    // still count.
    if (bus.address().empty()) return;
    test::ScopedEnvironment environment;
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    // With nobody owning the UDisks2 name on the bus, `managedObjects` gives nothing back.
    EXPECT_FALSE(SystemBus::managedObjects("org.freedesktop.UDisks2", "/org/freedesktop/UDisks2"));
}

// 9223372036854775807 sectors × 512 overflows a signed 64-bit byte count, so sda's size is
// unknown. (2^54 - 1) × 512 = 2^63 - 512 still fits, so nvme0n1's size comes out exact.
TEST(DriveHealthTest, ASizeBeyondAnyByteCountIsUnknown) {
    TempTree root;
    recordDrives(root);
    root.write("sys/block/sda/size", "9223372036854775807\n");
    root.write("sys/block/nvme0n1/size", "18014398509481983\n");  // 2^54 - 1 sectors: 2^63 bytes less 512
    DriveHealth::Sources sources;
    sources.root = root.path();
    const auto drives = DriveHealth::read(sources);
    ASSERT_EQ(drives.size(), 2u);
    EXPECT_EQ(drives[0].bytes, 18014398509481983LL * 512);
    EXPECT_FALSE(drives[1].bytes);
}

// Without the right to ask smartctl, UDisks 2.10 still judges NVMe drives by their
// critical warnings; one the daemon never read stays unknown rather than healthy.
TEST(DriveHealthTest, NvmeHealthFromUDisksControllerWarnings) {
    // The /sys tree here has no models or sizes, so both come from UDisks. A nonzero
    // `discard_max_bytes` makes the last field true for all three drives.
    PrivateBus bus;
    if (bus.address().empty()) GTEST_SKIP() << "dbus-daemon is not available";
    test::ScopedEnvironment environment;
    environment.set("DBUS_SYSTEM_BUS_ADDRESS", bus.address());
    FakeUDisks udisks(bus.address());
    ASSERT_TRUE(udisks.ready());

    TempTree root;
    for (const char* name : {"nvme0n1", "nvme1n1", "nvme2n1"}) {
        root.mkdir(std::string("sys/block/") + name + "/device");
        root.write(std::string("sys/block/") + name + "/queue/discard_max_bytes", "2199023255040\n");
    }
    auto sources = DriveHealth::Sources::system();
    sources.root = root.path();
    // `smartctl` refuses every device, so each verdict must come from the controller. No warnings
    // gives "Verified", any warning gives "Failing", and a SmartUpdated of 0 gives no verdict.
    sources.smartctl = [](const std::string&) { return std::nullopt; };
    const auto drives = DriveHealth::read(sources);
    ASSERT_EQ(drives.size(), 3u);
    const std::int64_t size = 2000409264LL * 512;
    EXPECT_EQ(drives[0], (DriveInfo{"nvme0n1", "WD PC SN810 SDCQNRY-1T00", size, "Verified", true}));
    EXPECT_EQ(drives[1], (DriveInfo{"nvme1n1", "WD PC SN810 SDCQNRY-1T00", size, "Failing", true}));
    EXPECT_EQ(drives[2], (DriveInfo{"nvme2n1", "WD PC SN810 SDCQNRY-1T00", size, std::nullopt, true}));
}

// Only a boolean `passed` yields a verdict. A string `passed`, an error report without
// `smart_status`, text that is not JSON, and an empty string all give none.
TEST(DriveHealthTest, ParsesSmartctlVerdicts) {
    const std::pair<const char*, std::optional<std::string>> cases[] = {
        {R"({"smart_status":{"passed":true}})", "Verified"},
        {R"({"smart_status":{"passed":false}})", "Failing"},
        {R"({"smartctl":{"exit_status":2},"messages":[{"string":"Permission denied"}]})", std::nullopt},
        {R"({"smart_status":{"passed":"yes"}})", std::nullopt},
        {"not json", std::nullopt},
        {"", std::nullopt},
    };
    for (const auto& [json, verdict] : cases) EXPECT_EQ(DriveHealth::parseSmartctl(json), verdict) << json;
}

}  // namespace
}  // namespace korvane
