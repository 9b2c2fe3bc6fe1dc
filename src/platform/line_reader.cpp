/*
 * Splits what a descriptor yields into lines over 64 KiB reads, handing a line straight from the
 * buffer when one read holds it whole and gathering it in `pending` only when it spans reads.
 */
#include "platform/line_reader.h"

#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

namespace korvane {

LinesRead readLines(int descriptor, const std::function<bool(std::string_view line)>& line, std::size_t byteLimit,
                    std::size_t lineLimit) {
    std::string pending;
    std::vector<char> buffer(64 * 1024);
    std::size_t total = 0;
    while (true) {
        const ssize_t got = ::read(descriptor, buffer.data(), buffer.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return LinesRead::failed;
        if (got == 0) break;
        total += static_cast<std::size_t>(got);
        // The byte limit counts every byte read, line feeds included, and fails at once even
        // though earlier lines were already handed over.
        if (total > byteLimit) return LinesRead::failed;
        std::string_view chunk(buffer.data(), static_cast<std::size_t>(got));
        while (!chunk.empty()) {
            const std::size_t end = chunk.find('\n');
            if (end == std::string_view::npos) {
                pending.append(chunk);
                // With lineLimit 10, a line still open at the end of a 25-byte read is handed over
                // at 25 bytes, not cut to 10.
                if (pending.size() > lineLimit) {
                    line(pending);
                    return LinesRead::stopped;
                }
                break;
            }
            bool goesOn;
            if (pending.empty()) {
                goesOn = line(chunk.substr(0, end));
            } else {
                pending.append(chunk.substr(0, end));
                goesOn = line(pending);
                pending.clear();
            }
            if (!goesOn) return LinesRead::stopped;
            chunk.remove_prefix(end + 1);
        }
    }
    // A file ending in a line feed leaves `pending` empty, so no empty last line follows it.
    if (!pending.empty() && !line(pending)) return LinesRead::stopped;
    return LinesRead::whole;
}

}  // namespace korvane
