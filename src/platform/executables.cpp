#include "platform/executables.h"

#include <unistd.h>

#include "platform/path_parts.h"

namespace korvane::Executables {

std::string running() {
    std::string path(4096, '\0');
    const ssize_t length = ::readlink("/proc/self/exe", path.data(), path.size());
    if (length <= 0 || static_cast<std::size_t>(length) >= path.size()) return {};
    path.resize(static_cast<std::size_t>(length));
    return path;
}

namespace {

// Empty when the running program's place is unknown: a bare name would be looked up in
// the current folder by exec and in PATH by a desktop entry, both chosen by someone else.
std::string beside(const char* name) {
    const std::string self = running();
    if (self.empty() || self.front() != '/') return {};
    return deletingLastPathComponent(self) + "/" + name;
}

}  // namespace

std::string commandLine() {
    return beside("korvane");
}

std::string desktop() {
    return beside("korvane-desktop");
}

}  // namespace korvane::Executables
