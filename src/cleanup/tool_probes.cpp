/*
 * Runs docker and brew through the given ShellRun and reads the sizes they print into bytes.
 * Docker's disk-usage lines are split at a bar, volume rows are skipped, and the remaining sizes
 * are summed with addBytes. Homebrew's dry run is scanned by hand for its first "approximately"
 * amount, which is then read by the same parseSize.
 */
#include "cleanup/tool_probes.h"

#include <charconv>
#include <cmath>
#include <string>

#include "cleanup/byte_sum.h"
#include "cleanup/tool_output.h"
#include "platform/utf8_text.h"

namespace korvane {

namespace {

ShellResult runWith(const ShellRun& run, const std::string& commandLine) {
    // An empty ShellRun falls back to Shell::run with the probe limit.
    return run ? run(commandLine) : Shell::run(commandLine, {}, Shell::probeLimit);
}

bool containsVolume(std::string_view text) {
    // Lowercased first, so "Local Volumes" matches.
    return asciiLowercased(text).find("volume") != std::string::npos;
}

}  // namespace

namespace DockerInfo {

std::optional<std::int64_t> reclaimable(const ShellRun& run) {
    ShellResult result = runWith(run, "docker system df --format '{{.Type}}|{{.Reclaimable}}'");
    // Only a failed command is absent. Output with no readable size still gives 0.
    if (result.status != 0) return std::nullopt;
    std::int64_t total = 0;
    for (std::string_view line : ToolOutput::nonEmptyLines(result.output)) {
        // Empty pieces never count as the one split, so leading bars are skipped.
        while (line.starts_with('|')) line.remove_prefix(1);
        std::vector<std::string_view> pieces;
        // "Images|1.5GB (30%)" gives two pieces. "Images|" gives only "Images", which does not
        // read as a size. A lone "2GB" is one piece.
        std::size_t bar = line.find('|');
        if (bar == std::string_view::npos) {
            pieces.push_back(line);
        } else {
            if (bar > 0) pieces.push_back(line.substr(0, bar));
            if (bar + 1 < line.size()) pieces.push_back(line.substr(bar + 1));
        }
        if (pieces.empty()) continue;
        // Only two-piece lines are checked for a volume type, so a lone size always counts.
        if (pieces.size() == 2 && containsVolume(pieces.front())) continue;
        // A size that does not read is skipped without failing the sum.
        if (auto bytes = parseSize(pieces.back())) total = addBytes(total, *bytes);
    }
    return total;
}

std::optional<std::int64_t> parseSize(std::string_view text) {
    // The first space-free word: "1.5GB (30%)" gives "1.5GB".
    std::size_t start = text.find_first_not_of(' ');
    std::string_view word;
    if (start != std::string_view::npos) {
        std::size_t end = text.find(' ', start);
        word = text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
    }
    struct Unit {
        std::string_view suffix;
        double factor;
    };
    // Two-letter units come before "B", so "GB" is matched first. "1.5GB" then gives 1.5 × 1e9 =
    // 1,500,000,000.
    static constexpr Unit units[] = {{"TB", 1e12}, {"GB", 1e9}, {"MB", 1e6}, {"kB", 1e3}, {"KB", 1e3}, {"B", 1}};
    for (const auto& unit : units) {
        if (!word.ends_with(unit.suffix)) continue;
        std::string_view number = word.substr(0, word.size() - unit.suffix.size());
        // from_chars refuses a leading plus sign.
        if (number.starts_with('+')) number.remove_prefix(1);
        double value = 0;
        auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
        // A bare unit such as "GB" leaves an empty number and is absent.
        if (number.empty() || error != std::errc() || end != number.data() + number.size()) return std::nullopt;
        double bytes = std::round(value * unit.factor);
        // A tool's nonsense ("infGB", a number beyond any disk) must not wrap around.
        if (!std::isfinite(bytes) || std::fabs(bytes) >= 9.2e18) return std::nullopt;
        return static_cast<std::int64_t>(bytes);
    }
    return std::nullopt;
}

}  // namespace DockerInfo

namespace HomebrewInfo {

std::optional<std::int64_t> reclaimable(const ShellRun& run) {
    // When brew is missing, "command -v" fails the status. brew's errors are discarded.
    ShellResult result = runWith(run, "command -v brew >/dev/null && brew cleanup -s --dry-run 2>/dev/null");
    if (result.status != 0) return std::nullopt;
    return parseDryRun(result.output);
}

namespace {

// The first "approximately <number>[ ][K|M|G|T]B" in the text, read by hand: a regular
// expression engine that backtracks recursively runs out of stack on an endless number.
std::optional<std::string_view> amountIn(std::string_view output) {
    static constexpr std::string_view lead = "approximately ";
    const auto isWhitespace = [](char c) { return c == ' ' || (c >= '\t' && c <= '\r'); };
    for (std::size_t start = output.find(lead); start != std::string_view::npos;
         start = output.find(lead, start + 1)) {
        std::size_t at = start + lead.size();
        const std::size_t digits = at;
        while (at < output.size() && ((output[at] >= '0' && output[at] <= '9') || output[at] == '.')) ++at;
        if (at == digits) continue;
        if (at < output.size() && isWhitespace(output[at])) ++at;
        if (at < output.size() && std::string_view("KMGT").find(output[at]) != std::string_view::npos) ++at;
        // "approximately 12 MB of disk" yields "approximately 12 MB": at most one white space, an
        // optional K/M/G/T, then a required B.
        if (at < output.size() && output[at] == 'B') return output.substr(start, at + 1 - start);
    }
    return std::nullopt;
}

}  // namespace

std::int64_t parseDryRun(std::string_view output) {
    const auto amount = amountIn(output);
    if (!amount) return 0;
    // "approximately 12 MB" becomes "12MB", which reads as 12,000,000.
    std::string text = ToolOutput::removingAll(ToolOutput::removingAll(std::string(*amount), "approximately "), " ");
    // An amount that does not read counts as 0, not as absent.
    return DockerInfo::parseSize(text).value_or(0);
}

}  // namespace HomebrewInfo

}  // namespace korvane
