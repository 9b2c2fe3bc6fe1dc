#include "platform/notifier.h"

#include <systemd/sd-bus.h>

#include <cstdint>

#include "platform/utf8_text.h"

namespace korvane {

DesktopNotifier::DesktopNotifier(std::string applicationName) : applicationName_(std::move(applicationName)) {}

void DesktopNotifier::send(const std::string& title, const std::string& body) {
    if (applicationName_.empty()) return;
    // A connection per notice: notices are rare, and this keeps the object free to use
    // from any thread and free of a bus that may have gone away since the last one.
    sd_bus* bus = nullptr;
    if (sd_bus_open_user(&bus) < 0) return;
    // The bus carries only well-formed UTF-8, and a title may hold a file's raw name.
    const std::string cleanTitle = replacingInvalidUtf8(title);
    const std::string cleanBody = replacingInvalidUtf8(body);
    sd_bus_message* message = nullptr;
    int result =
        sd_bus_message_new_method_call(bus, &message, "org.freedesktop.Notifications", "/org/freedesktop/Notifications",
                                       "org.freedesktop.Notifications", "Notify");
    if (result >= 0) {
        // replaces_id 0 asks for a new notice every time; expire_timeout -1 leaves the
        // duration to the server.
        result = sd_bus_message_append(message, "susssasa{sv}i", applicationName_.c_str(), std::uint32_t{0}, "",
                                       cleanTitle.c_str(), cleanBody.c_str(), 0, 0, std::int32_t{-1});
    }
    // The reply (the notice's number) is of no use, and waiting for it would hold the
    // caller while a server starts.
    if (result >= 0) result = sd_bus_message_set_expect_reply(message, 0);
    if (result >= 0) result = sd_bus_send(bus, message, nullptr);
    if (result >= 0) sd_bus_flush(bus);
    sd_bus_message_unref(message);
    sd_bus_flush_close_unref(bus);
}

}  // namespace korvane
