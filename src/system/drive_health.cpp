/*
 * Collects one DriveInfo per physical block device. read lists /sys/block under Sources::root,
 * drops virtual names and entries without a device link, and sorts what is left. It then asks for
 * the UDisks2 object tree once, which udisksDrives boils down to a model, size and SMART verdict
 * per /dev path, and fills each field from the best source it has, with /sys as the fallback.
 * Sources keeps every outside query replaceable, so read can work against another root and other
 * bus answers.
 */
#include "system/drive_health.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <limits>
#include <variant>

#include <nlohmann/json.hpp>

#include "cleanup/shell.h"
#include "platform/directory_entries.h"
#include "platform/process.h"
#include "platform/small_file.h"
#include "system/proc_text.h"

namespace korvane {
namespace DriveHealth {
namespace {

// Names are matched by prefix, so "md" also covers "md0" and "md127".
constexpr std::array<std::string_view, 9> virtualPrefixes = {"loop", "ram", "zram", "dm-", "md",
                                                             "sr",   "fd",  "nbd",  "zd"};

bool isVirtual(const std::string& name) {
    return std::any_of(virtualPrefixes.begin(), virtualPrefixes.end(),
                       [&](std::string_view prefix) { return name.rfind(prefix, 0) == 0; });
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// Lookups return a pointer that is null when the name is absent, so calls can chain: property
// accepts a null interface and then returns null too.
const BusProperties* interface(const BusInterfaces& interfaces, std::string_view name) {
    const auto found = interfaces.find(name);
    return found == interfaces.end() ? nullptr : &found->second;
}

const BusValue* property(const BusProperties* properties, std::string_view name) {
    if (properties == nullptr) return nullptr;
    const auto found = properties->find(name);
    return found == properties->end() ? nullptr : &found->second;
}

// Each field stays empty when UDisks2 has no usable value for it.
struct UDisksDrive {
    std::optional<std::string> model;
    std::optional<std::int64_t> bytes;
    std::optional<std::string> smartStatus;
};

// The UDisks2 drive behind each whole-disk block device, by device path ("/dev/sda").
std::vector<std::pair<std::string, UDisksDrive>> udisksDrives(const BusObjects& objects) {
    std::vector<std::pair<std::string, UDisksDrive>> drives;
    for (const auto& [path, interfaces] : objects) {
        const BusProperties* block = interface(interfaces, "org.freedesktop.UDisks2.Block");
        // Partitions carry a Block interface of their own, and skipping them leaves whole disks
        // only.
        if (block == nullptr || interface(interfaces, "org.freedesktop.UDisks2.Partition") != nullptr) continue;
        const BusValue* device = property(block, "Device");
        const BusValue* drivePath = property(block, "Drive");
        if (device == nullptr || drivePath == nullptr) continue;
        const auto deviceText = SystemBus::text(*device);
        const auto driveText = SystemBus::text(*drivePath);
        // UDisks2 sets Drive to "/" on block devices that have no drive object behind them.
        if (!deviceText || !driveText || *driveText == "/") continue;
        const auto drive = objects.find(*driveText);
        if (drive == objects.end()) continue;
        const BusProperties* properties = interface(drive->second, "org.freedesktop.UDisks2.Drive");
        if (properties == nullptr) continue;
        UDisksDrive facts;
        if (const BusValue* model = property(properties, "Model")) {
            // A model made only of blanks counts as none, so read can fall back to /sys.
            if (auto text = SystemBus::text(*model); text && !ProcText::trimmed(*text).empty())
                facts.model = ProcText::trimmed(*text);
        }
        if (const BusValue* size = property(properties, "Size")) {
            // Zero is left unset, and so is any value beyond the int64 range, which the cast below
            // could not hold.
            if (auto number = SystemBus::unsignedNumber(*size);
                number && *number > 0 &&
                *number <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
                facts.bytes = static_cast<std::int64_t>(*number);
            }
        }
        const BusProperties* ata = interface(drive->second, "org.freedesktop.UDisks2.Drive.Ata");
        const BusValue* supported = property(ata, "SmartSupported");
        const BusValue* enabled = property(ata, "SmartEnabled");
        const BusValue* failing = property(ata, "SmartFailing");
        // A drive whose data the daemon never read says "not failing" by default.
        const BusValue* ataUpdated = property(ata, "SmartUpdated");
        // Without SmartUpdated the verdict is taken as it stands; with it, a zero time marks data
        // that was never read.
        const bool ataRead = ataUpdated == nullptr || SystemBus::unsignedNumber(*ataUpdated).value_or(0) > 0;
        // The verdict counts only from a drive that supports SMART and has it switched on; a false
        // or unreadable flag leaves the status unknown.
        if (supported && enabled && failing && ataRead && SystemBus::boolean(*supported).value_or(false) &&
            SystemBus::boolean(*enabled).value_or(false)) {
            if (const auto verdict = SystemBus::boolean(*failing))
                facts.smartStatus = *verdict ? "Failing" : "Verified";
        }
        // NVMe drives (UDisks 2.10 and later): the controller's critical warnings, once
        // the daemon has read the health log at all.
        const BusProperties* nvme = interface(drive->second, "org.freedesktop.UDisks2.NVMe.Controller");
        const BusValue* updated = property(nvme, "SmartUpdated");
        const BusValue* warnings = property(nvme, "SmartCriticalWarning");
        // This is reached only when the ATA interface gave no verdict, so the ATA answer wins when
        // both exist.
        if (!facts.smartStatus && updated && warnings && SystemBus::unsignedNumber(*updated).value_or(0) > 0) {
            // Any other shape of the property leaves the status unknown; a single listed warning
            // is enough for "Failing".
            if (const auto* list = std::get_if<std::vector<std::string>>(warnings)) {
                facts.smartStatus = list->empty() ? "Verified" : "Failing";
            }
        }
        drives.emplace_back(*deviceText, std::move(facts));
    }
    return drives;
}

}  // namespace

// Fills both queries with the running system's answers; root stays empty, so /sys and /dev are
// read at the top of the file system.
Sources Sources::system() {
    Sources sources;
    sources.udisks = [] { return SystemBus::managedObjects("org.freedesktop.UDisks2", "/org/freedesktop/UDisks2"); };
    sources.smartctl = [](const std::string& device) -> std::optional<std::string> {
        // smartctl needs to open the device; asking without that right only costs a process.
        if (::access(device.c_str(), R_OK) != 0) return std::nullopt;
        // Looked up once, on the first device Korvane may read, and kept for the rest of the
        // process; /usr/sbin and /sbin are tried because a user's PATH may leave them out.
        static const std::optional<std::string> program = [] {
            if (auto found = findProgram("smartctl")) return found;
            for (const char* folder : {"/usr/sbin/smartctl", "/sbin/smartctl"}) {
                if (::access(folder, X_OK) == 0) return std::optional<std::string>(folder);
            }
            return std::optional<std::string>();
        }();
        if (!program) return std::nullopt;
        // Only the output is passed on; the exit status plays no part, and parseSmartctl decides
        // from the JSON alone.
        return Shell::exec(*program, {"-j", "-H", device}, {}, Shell::probeLimit).output;
    };
    return sources;
}

std::optional<std::string> parseSmartctl(std::string_view json) {
    // Parsing without exceptions marks bad input as discarded instead of throwing. Example:
    // {"smart_status":{"passed":false}} gives "Failing", while a missing or non-boolean passed
    // gives nothing.
    const auto document = nlohmann::json::parse(json, nullptr, false);
    if (document.is_discarded() || !document.is_object()) return std::nullopt;
    const auto status = document.find("smart_status");
    if (status == document.end() || !status->is_object()) return std::nullopt;
    const auto passed = status->find("passed");
    if (passed == status->end() || !passed->is_boolean()) return std::nullopt;
    return passed->get<bool>() ? "Verified" : "Failing";
}

std::vector<DriveInfo> read(const Sources& sources) {
    std::vector<std::string> names;
    if (const auto entries = listDirectory(sources.root + "/sys/block")) {
        for (const auto& entry : *entries) {
            if (!isVirtual(entry.name) && exists(sources.root + "/sys/block/" + entry.name + "/device")) {
                names.push_back(entry.name);
            }
        }
    }
    // Sorting gives the list a stable order, whatever order the directory lists its entries in.
    std::sort(names.begin(), names.end());
    std::vector<std::pair<std::string, UDisksDrive>> known;
    // The bus is asked only when at least one drive was found, and then once for all the drives.
    if (!names.empty() && sources.udisks) {
        if (const auto objects = sources.udisks()) known = udisksDrives(*objects);
    }
    std::vector<DriveInfo> drives;
    for (const auto& name : names) {
        const std::string folder = sources.root + "/sys/block/" + name;
        const std::string devicePath = "/dev/" + name;
        DriveInfo drive;
        drive.device = name;
        // UDisks2 entries are matched by /dev path, built from the kernel name without the root
        // prefix.
        const auto facts =
            std::find_if(known.begin(), known.end(), [&](const auto& entry) { return entry.first == devicePath; });
        const UDisksDrive* udisks = facts == known.end() ? nullptr : &facts->second;
        if (udisks && udisks->model) {
            drive.model = *udisks->model;
        } else if (auto model = readFirstLine(folder + "/device/model"); model && !ProcText::trimmed(*model).empty()) {
            drive.model = ProcText::trimmed(*model);
        } else {
            drive.model = "Drive";
        }
        // UDisks2's size comes first, else the /sys count of 512-byte units, which the bound keeps
        // from overflowing: 1000215216 units give 512110190592 bytes.
        if (udisks && udisks->bytes) {
            drive.bytes = udisks->bytes;
        } else if (const auto sectors = ProcText::integerFile(folder + "/size");
                   sectors && *sectors > 0 && *sectors <= std::numeric_limits<std::int64_t>::max() / 512) {
            drive.bytes = *sectors * 512;  // the kernel counts 512-byte units whatever the drive's sector
        }
        if (sources.smartctl) {
            // The device path gets the root prefix, so /dev is read under Sources::root just as
            // /sys is.
            if (const auto answer = sources.smartctl(sources.root + devicePath))
                drive.smartStatus = parseSmartctl(*answer);
        }
        // smartctl's verdict wins, and UDisks2's is used only when smartctl gave none.
        if (!drive.smartStatus && udisks) drive.smartStatus = udisks->smartStatus;
        // A limit of 0 gives false and any positive one gives true; an unreadable file leaves TRIM
        // unknown.
        if (const auto discard = ProcText::integerFile(folder + "/queue/discard_max_bytes")) drive.trim = *discard > 0;
        drives.push_back(std::move(drive));
    }
    return drives;
}

}  // namespace DriveHealth
}  // namespace korvane
