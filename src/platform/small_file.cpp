#include "platform/small_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/file_descriptor.h"

namespace korvane {

std::optional<std::string> readSmallFile(const std::string& path, std::size_t limit) {
    const FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen()) return std::nullopt;
    std::string text;
    char buffer[8192];
    for (;;) {
        const ssize_t count = ::read(file.get(), buffer, sizeof buffer);
        if (count == 0) break;
        if (count < 0) {
            if (errno == EINTR) continue;
            return std::nullopt;
        }
        text.append(buffer, static_cast<std::size_t>(count));
        if (text.size() > limit) return std::nullopt;
    }
    return text;
}

std::optional<std::string> readFirstLine(const std::string& path) {
    auto text = readSmallFile(path, 1 << 16);
    if (!text) return std::nullopt;
    if (const auto end = text->find('\n'); end != std::string::npos) text->resize(end);
    while (!text->empty() && (text->back() == ' ' || text->back() == '\t' || text->back() == '\r')) text->pop_back();
    return text;
}

}  // namespace korvane
