/*
 * Searches file names by running plocate on the trimmed query, matching base names without regard
 * to case. The query is checked first: fewer than two characters, or a zero limit, runs nothing.
 * The program is looked up with findProgram and run with runProcess. Its output is split into
 * lines, keeping only those under the folder's prefix until the limit is reached.
 */
#include "platform/name_search.h"

#include <unistd.h>

#include <cstdlib>

#include "platform/process.h"

namespace korvane::NameSearch {

namespace {

std::string trimmed(const std::string& text) {
    const char* blanks = " \t\n\r\v\f";
    const std::size_t first = text.find_first_not_of(blanks);
    // A query of only blanks becomes empty, and so counts as fewer than 2 characters.
    if (first == std::string::npos) return {};
    return text.substr(first, text.find_last_not_of(blanks) - first + 1);
}

std::size_t characterCount(const std::string& utf8) {
    std::size_t count = 0;
    // Counts every byte except UTF-8 continuation bytes (10xxxxxx), so "é", two bytes, counts as
    // one character.
    for (const char byte : utf8) count += (static_cast<unsigned char>(byte) & 0xC0) != 0x80 ? 1 : 0;
    return count;
}

}  // namespace

std::vector<std::string> search(const std::string& query, const std::string& folder, std::size_t limit) {
    const std::string text = trimmed(query);
    if (characterCount(text) < 2 || limit == 0) return {};
    const auto program = findProgram("plocate");
    if (!program) return {};
    // "--" keeps a query that begins with "-" from being read as an option.
    const auto outcome = runProcess({*program, "-b", "-i", "--", text});
    if (!outcome.started) return {};

    // The trailing "/" keeps "/home/u" from matching "/home/u2/...". The root is already its own
    // prefix.
    const std::string prefix = folder == "/" ? folder : folder + "/";
    std::vector<std::string> paths;
    const std::string& output = outcome.output;
    std::size_t start = 0;
    while (start < output.size() && paths.size() < limit) {
        // A last line without a newline ends at the end of the output.
        const std::size_t end = std::min(output.find('\n', start), output.size());
        const std::string line = output.substr(start, end - start);
        start = end + 1;
        // Only result lines are paths; the tool's complaints on the shared pipe are not.
        if (line.starts_with(prefix)) paths.push_back(line);
    }
    return paths;
}

}  // namespace korvane::NameSearch
