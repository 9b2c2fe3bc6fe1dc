#include "platform/system_bus.h"

#include <systemd/sd-bus.h>

#include <memory>

namespace korvane {
namespace {

struct BusCloser {
    void operator()(sd_bus* bus) const { sd_bus_flush_close_unref(bus); }
};
struct MessageReleaser {
    void operator()(sd_bus_message* message) const { sd_bus_message_unref(message); }
};
using BusHandle = std::unique_ptr<sd_bus, BusCloser>;
using MessageHandle = std::unique_ptr<sd_bus_message, MessageReleaser>;

// A number of the bus's type Wire, kept widened to Stored.
template <typename Wire, typename Stored>
int readNumber(sd_bus_message* message, char type, BusValue& value) {
    Wire number{};
    const int result = sd_bus_message_read_basic(message, type, &number);
    value = static_cast<Stored>(number);
    return result;
}

// Reads one value inside an entered variant. On return the variant's content has been
// consumed whatever its type.
int readValue(sd_bus_message* message, BusValue& value) {
    char type = 0;
    const char* contents = nullptr;
    int result = sd_bus_message_peek_type(message, &type, &contents);
    if (result <= 0) return result;
    switch (type) {
        case SD_BUS_TYPE_BOOLEAN: {
            int flag = 0;
            result = sd_bus_message_read_basic(message, type, &flag);
            value = flag != 0;
            return result;
        }
        case SD_BUS_TYPE_BYTE:
            return readNumber<std::uint8_t, std::uint64_t>(message, type, value);
        case SD_BUS_TYPE_UINT16:
            return readNumber<std::uint16_t, std::uint64_t>(message, type, value);
        case SD_BUS_TYPE_UINT32:
            return readNumber<std::uint32_t, std::uint64_t>(message, type, value);
        case SD_BUS_TYPE_UINT64:
            return readNumber<std::uint64_t, std::uint64_t>(message, type, value);
        case SD_BUS_TYPE_INT16:
            return readNumber<std::int16_t, std::int64_t>(message, type, value);
        case SD_BUS_TYPE_INT32:
            return readNumber<std::int32_t, std::int64_t>(message, type, value);
        case SD_BUS_TYPE_INT64:
            return readNumber<std::int64_t, std::int64_t>(message, type, value);
        case SD_BUS_TYPE_DOUBLE:
            return readNumber<double, double>(message, type, value);
        case SD_BUS_TYPE_STRING:
        case SD_BUS_TYPE_OBJECT_PATH:
        case SD_BUS_TYPE_SIGNATURE: {
            const char* string = nullptr;
            result = sd_bus_message_read_basic(message, type, &string);
            value = std::string(string ? string : "");
            return result;
        }
        case SD_BUS_TYPE_ARRAY:
            if (contents && contents[0] == SD_BUS_TYPE_BYTE && contents[1] == 0) {
                const void* bytes = nullptr;
                std::size_t size = 0;
                result = sd_bus_message_read_array(message, SD_BUS_TYPE_BYTE, &bytes, &size);
                std::string string(static_cast<const char*>(bytes), size);
                if (const auto end = string.find('\0'); end != std::string::npos) string.resize(end);
                value = std::move(string);
                return result;
            }
            if (contents && (contents[0] == SD_BUS_TYPE_STRING || contents[0] == SD_BUS_TYPE_OBJECT_PATH) &&
                contents[1] == 0) {
                std::vector<std::string> strings;
                result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, contents);
                if (result < 0) return result;
                const char* string = nullptr;
                while ((result = sd_bus_message_read_basic(message, contents[0], &string)) > 0) {
                    strings.emplace_back(string ? string : "");
                }
                if (result < 0) return result;
                value = std::move(strings);
                return sd_bus_message_exit_container(message);
            }
            [[fallthrough]];
        default:
            value = std::monostate{};
            return sd_bus_message_skip(message, nullptr);
    }
}

// a{sv}
int readProperties(sd_bus_message* message, BusProperties& properties) {
    int result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sv}");
    if (result < 0) return result;
    while ((result = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sv")) > 0) {
        const char* name = nullptr;
        if ((result = sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &name)) < 0) return result;
        const char* signature = nullptr;
        if ((result = sd_bus_message_peek_type(message, nullptr, &signature)) < 0) return result;
        if ((result = sd_bus_message_enter_container(message, SD_BUS_TYPE_VARIANT, signature)) < 0) return result;
        BusValue value;
        if ((result = readValue(message, value)) < 0) return result;
        if ((result = sd_bus_message_exit_container(message)) < 0) return result;
        if ((result = sd_bus_message_exit_container(message)) < 0) return result;
        properties.insert_or_assign(name ? name : "", std::move(value));
    }
    if (result < 0) return result;
    return sd_bus_message_exit_container(message);
}

// a{oa{sa{sv}}}
int readObjects(sd_bus_message* message, BusObjects& objects) {
    int result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{oa{sa{sv}}}");
    if (result < 0) return result;
    while ((result = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "oa{sa{sv}}")) > 0) {
        const char* path = nullptr;
        if ((result = sd_bus_message_read_basic(message, SD_BUS_TYPE_OBJECT_PATH, &path)) < 0) return result;
        BusInterfaces& interfaces = objects[path ? path : ""];
        if ((result = sd_bus_message_enter_container(message, SD_BUS_TYPE_ARRAY, "{sa{sv}}")) < 0) return result;
        while ((result = sd_bus_message_enter_container(message, SD_BUS_TYPE_DICT_ENTRY, "sa{sv}")) > 0) {
            const char* interface = nullptr;
            if ((result = sd_bus_message_read_basic(message, SD_BUS_TYPE_STRING, &interface)) < 0) return result;
            if ((result = readProperties(message, interfaces[interface ? interface : ""])) < 0) return result;
            if ((result = sd_bus_message_exit_container(message)) < 0) return result;
        }
        if (result < 0) return result;
        if ((result = sd_bus_message_exit_container(message)) < 0) return result;
        if ((result = sd_bus_message_exit_container(message)) < 0) return result;
    }
    if (result < 0) return result;
    return sd_bus_message_exit_container(message);
}

}  // namespace

namespace SystemBus {

std::optional<BusObjects> managedObjects(const std::string& service, const std::string& path,
                                         std::chrono::milliseconds timeout) {
    sd_bus* rawBus = nullptr;
    if (sd_bus_open_system(&rawBus) < 0) return std::nullopt;
    const BusHandle bus(rawBus);
    sd_bus_message* rawCall = nullptr;
    if (sd_bus_message_new_method_call(bus.get(), &rawCall, service.c_str(), path.c_str(),
                                       "org.freedesktop.DBus.ObjectManager", "GetManagedObjects") < 0) {
        return std::nullopt;
    }
    const MessageHandle call(rawCall);
    sd_bus_message* rawReply = nullptr;
    sd_bus_error error = SD_BUS_ERROR_NULL;
    const auto microseconds = static_cast<std::uint64_t>(std::chrono::microseconds(timeout).count());
    const int result = sd_bus_call(bus.get(), call.get(), microseconds, &error, &rawReply);
    sd_bus_error_free(&error);
    if (result < 0) return std::nullopt;
    const MessageHandle reply(rawReply);
    BusObjects objects;
    if (readObjects(reply.get(), objects) < 0) return std::nullopt;
    return objects;
}

std::optional<std::string> text(const BusValue& value) {
    if (const auto* string = std::get_if<std::string>(&value)) return *string;
    return std::nullopt;
}

std::optional<bool> boolean(const BusValue& value) {
    if (const auto* flag = std::get_if<bool>(&value)) return *flag;
    return std::nullopt;
}

std::optional<std::uint64_t> unsignedNumber(const BusValue& value) {
    if (const auto* number = std::get_if<std::uint64_t>(&value)) return *number;
    if (const auto* signedNumber = std::get_if<std::int64_t>(&value); signedNumber && *signedNumber >= 0) {
        return static_cast<std::uint64_t>(*signedNumber);
    }
    return std::nullopt;
}

}  // namespace SystemBus
}  // namespace korvane
