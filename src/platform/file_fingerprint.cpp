/*
 * Hashes up to the first `bytes` bytes of a regular file with std::hash over a string view,
 * reading them with pread into a buffer kept per thread.
 */
#include "platform/file_fingerprint.h"

#include <cerrno>
#include <functional>
#include <string_view>
#include <vector>

#include "platform/file_descriptor.h"

namespace korvane {

std::optional<std::uint64_t> fingerprintOfStart(const std::string& path, std::size_t bytes) {
    const FileDescriptor file = openRegularFile(path);
    if (!file.isOpen()) return std::nullopt;
    // Each thread keeps its own buffer, so calls from different threads share nothing.
    thread_local std::vector<char> buffer;
    buffer.resize(bytes);
    std::size_t filled = 0;
    while (filled < bytes) {
        const ssize_t got = ::pread(file.get(), buffer.data() + filled, bytes - filled, static_cast<off_t>(filled));
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        // At the end of the file the loop stops, and only the bytes read are hashed: a 10-byte
        // file hashes 10 bytes.
        if (got == 0) break;
        filled += static_cast<std::size_t>(got);
    }
    return std::hash<std::string_view>{}(std::string_view(buffer.data(), filled));
}

}  // namespace korvane
