/*
 * Builds command values of four kinds (clean, plan, find and others) from either program arguments
 * or korvane: links. parse reads the word after the program name, or the link's host, and hands
 * the rest to the small factories; parseWholeNumber reads gigabyte goals without overflowing, and
 * planReading keeps the raw text when it is not a number.
 */
#include "app/command_line.h"

#include <limits>

namespace korvane {

CommandLine2 CommandLine2::clean(std::string id, bool confirmed) {
    return CommandLine2{Kind::clean, std::move(id), confirmed, std::nullopt, {}, std::nullopt};
}

CommandLine2 CommandLine2::plan(std::optional<std::int64_t> goalGB) {
    return CommandLine2{Kind::plan, {}, false, goalGB, {}, std::nullopt};
}

// A goal that is not a whole number keeps its text: "ten" gives no goalGB and unreadGoal "ten".
CommandLine2 CommandLine2::planReading(const std::string& goalText) {
    CommandLine2 command = plan(parseWholeNumber(goalText));
    if (!command.goalGB) command.unreadGoal = goalText;
    return command;
}

CommandLine2 CommandLine2::find(std::string text) {
    return CommandLine2{Kind::find, {}, false, std::nullopt, std::move(text), std::nullopt};
}

// Accepts one optional sign and then digits only; spaces, an empty string or a lone sign give
// nothing.
std::optional<std::int64_t> parseWholeNumber(std::string_view text) {
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;
    // Accumulate towards the negative side, which holds one more value than the positive.
    std::int64_t value = 0;
    constexpr std::int64_t lowest = std::numeric_limits<std::int64_t>::min();
    for (char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        const int digit = c - '0';
        // Stops before value * 10 - digit would pass the lowest int64; "42" goes 0, -4, -42 and is
        // returned as 42.
        if (value < (lowest + digit) / 10) return std::nullopt;
        value = value * 10 - digit;
    }
    if (negative) return value;
    // "-9223372036854775808" is accepted, but its positive twin cannot be negated and is rejected.
    if (value == lowest) return std::nullopt;
    return -value;
}

// arguments[0] is the program name and is skipped; "--help" is checked before the rule that
// rejects any other word starting with a dash.
std::optional<CommandLine2> CommandLine2::parse(const std::vector<std::string>& arguments) {
    if (arguments.size() < 2) return std::nullopt;
    const std::string& word = arguments[1];
    const std::vector<std::string> rest(arguments.begin() + 2, arguments.end());
    if (word == "--help") return help();
    if (!word.empty() && word.front() == '-') return std::nullopt;
    if (word == "report") return report();
    if (word == "caches") return caches();
    if (word == "help") return help();
    if (word == "clean") {
        if (rest.empty()) return help();
        bool confirmed = false;
        // The id is the first word after "clean", even when that word is "--yes"; "--yes" anywhere
        // after "clean" confirms.
        for (const auto& argument : rest) confirmed = confirmed || argument == "--yes";
        return clean(rest.front(), confirmed);
    }
    if (word == "plan") {
        if (rest.empty()) return plan(std::nullopt);
        return planReading(rest.front());
    }
    if (word == "find") {
        if (rest.empty()) return help();
        std::string joined = rest.front();
        // Words after "find" are joined with single spaces.
        for (std::size_t i = 1; i < rest.size(); ++i) joined += " " + rest[i];
        return find(joined);
    }
    return std::nullopt;
}

std::optional<CommandLine2> CommandLine2::parse(const Url& link) {
    // Only korvane: links that have a host are read; a clean link is always built as confirmed,
    // and clean or find without their query value gives nothing.
    if (link.scheme != "korvane" || !link.host) return std::nullopt;
    const std::string& host = *link.host;
    if (host == "report") return report();
    if (host == "caches") return caches();
    if (host == "clean") {
        const auto category = link.queryValue("category");
        if (!category) return std::nullopt;
        return clean(*category, true);
    }
    if (host == "plan") {
        const auto gb = link.queryValue("gb");
        return gb ? planReading(*gb) : plan(std::nullopt);
    }
    if (host == "find") {
        const auto q = link.queryValue("q");
        if (!q) return std::nullopt;
        return find(*q);
    }
    return std::nullopt;
}

}  // namespace korvane
