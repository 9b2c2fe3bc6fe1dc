#pragma once

// Reading a service's objects over the system D-Bus (UDisks2 and the like) without Qt,
// so engines can ask the bus from a background thread. One call opens its own
// connection: calls are rare, and a connection per call is safe from any thread. The
// bus is the one DBUS_SYSTEM_BUS_ADDRESS names when it is set (tests run a private one).

#include <chrono>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <variant>
#include <vector>

namespace korvane {

// A property value as far as readers here need them: numbers widened, byte arrays
// (device paths) read as text up to their first NUL, object paths as text. Values of
// other types read as std::monostate.
using BusValue =
    std::variant<std::monostate, bool, std::int64_t, std::uint64_t, double, std::string, std::vector<std::string>>;
using BusProperties = std::map<std::string, BusValue, std::less<>>;       // by property name
using BusInterfaces = std::map<std::string, BusProperties, std::less<>>;  // by interface name
using BusObjects = std::map<std::string, BusInterfaces, std::less<>>;     // by object path

namespace SystemBus {

// org.freedesktop.DBus.ObjectManager.GetManagedObjects of `service` at `path`; absent
// when there is no system bus, the service does not answer within `timeout`, or the
// answer is not an object tree.
std::optional<BusObjects> managedObjects(const std::string& service, const std::string& path,
                                         std::chrono::milliseconds timeout = std::chrono::seconds(5));

// Helpers for reading a BusValue; absent for any other type.
std::optional<std::string> text(const BusValue& value);
std::optional<bool> boolean(const BusValue& value);
std::optional<std::uint64_t> unsignedNumber(const BusValue& value);

}  // namespace SystemBus

}  // namespace korvane
