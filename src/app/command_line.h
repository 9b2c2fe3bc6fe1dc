#pragma once

// One grammar for the two kinds of outside input that carry a command: the process
// arguments of the command-line mode and the "korvane://" app links. Both parsers are
// pure: every input gives a command or no command, never an error.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/url.h"

namespace korvane {

struct CommandLine2 {
    enum class Kind { clean, plan, find, report, caches, help };

    Kind kind = Kind::help;
    std::string id;                      // clean: the category id
    bool confirmed = false;              // clean: the change itself was asked for, not a preview
    std::optional<std::int64_t> goalGB;  // plan: decimal gigabytes to free
    std::string text;                    // find: the words
    // plan: a goal given as something other than a whole decimal number that fits 64
    // bits ("20GB", "0x10", "1e309"), as given; the runner refuses it.
    std::optional<std::string> unreadGoal;

    static CommandLine2 clean(std::string id, bool confirmed);
    static CommandLine2 plan(std::optional<std::int64_t> goalGB);
    // A plan whose goal text is read here: a whole number, or kept as `unreadGoal`.
    static CommandLine2 planReading(const std::string& goalText);
    static CommandLine2 find(std::string text);
    static CommandLine2 report() { return CommandLine2{Kind::report, {}, false, std::nullopt, {}, std::nullopt}; }
    static CommandLine2 caches() { return CommandLine2{Kind::caches, {}, false, std::nullopt, {}, std::nullopt}; }
    static CommandLine2 help() { return CommandLine2{Kind::help, {}, false, std::nullopt, {}, std::nullopt}; }

    // The process arguments, the executable's own path first.
    static std::optional<CommandLine2> parse(const std::vector<std::string>& arguments);
    // An app link.
    static std::optional<CommandLine2> parse(const Url& link);

    bool operator==(const CommandLine2&) const = default;
};

// A decimal whole number: an optional "+" or "-", then ASCII digits only, within 64 bits.
std::optional<std::int64_t> parseWholeNumber(std::string_view text);

}  // namespace korvane
