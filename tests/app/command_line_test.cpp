#include "app/command_line.h"

#include <gtest/gtest.h>

namespace korvane {
namespace {

using Command = std::optional<CommandLine2>;

struct ArgumentCase {
    std::vector<std::string> words;  // after the executable's path
    // nullopt when the words are not a command, e.g. {"-h"} or the case-sensitive {"Report"}.
    Command expected;
};

// A plan whose goal is not a whole number of gigabytes: kept as given, for the refusal.
CommandLine2 unreadGoal(const std::string& text) {
    // Starts from a plan with no goal, so an expected refusal compares equal to the parse result
    // only if that also carries no goal and the same unread text.
    CommandLine2 command = CommandLine2::plan(std::nullopt);
    command.unreadGoal = text;
    return command;
}

// The table fixes the grammar's edge cases: the word after "clean" is the id even when it is
// "--yes", "--yes" counts anywhere after it but "--YES" does not, find's words are joined with
// single spaces (so {"", "x"} gives " x"), and a goal must fit a signed 64-bit number, so
// INT64_MAX parses while one more is kept as unread text.
TEST(CommandGrammar, ArgumentLists) {
    const std::vector<ArgumentCase> cases = {
        {{}, std::nullopt},
        {{"--help"}, CommandLine2::help()},
        {{"--help", "report"}, CommandLine2::help()},
        {{"-h"}, std::nullopt},
        {{"-psn_0_12345", "report"}, std::nullopt},
        {{"Report"}, std::nullopt},
        {{"frobnicate"}, std::nullopt},
        {{"report", "extra", "words"}, CommandLine2::report()},
        {{"caches"}, CommandLine2::caches()},
        {{"help", "clean"}, CommandLine2::help()},
        {{"clean"}, CommandLine2::help()},
        {{"clean", "npm"}, CommandLine2::clean("npm", false)},
        {{"clean", "npm", "--yes"}, CommandLine2::clean("npm", true)},
        {{"clean", "npm", "other", "--yes"}, CommandLine2::clean("npm", true)},
        {{"clean", "--yes", "npm"}, CommandLine2::clean("--yes", true)},
        {{"clean", "npm", "--YES"}, CommandLine2::clean("npm", false)},
        {{"plan"}, CommandLine2::plan(std::nullopt)},
        {{"plan", "20"}, CommandLine2::plan(20)},
        {{"plan", "+20"}, CommandLine2::plan(20)},
        {{"plan", "-5"}, CommandLine2::plan(-5)},
        {{"plan", "0"}, CommandLine2::plan(0)},
        {{"plan", "1.5"}, unreadGoal("1.5")},
        {{"plan", "20GB"}, unreadGoal("20GB")},
        {{"plan", " 20"}, unreadGoal(" 20")},
        {{"plan", "+"}, unreadGoal("+")},
        {{"plan", ""}, unreadGoal("")},
        {{"plan", "20", "30"}, CommandLine2::plan(20)},
        {{"plan", "9223372036854775807"}, CommandLine2::plan(INT64_MAX)},
        {{"plan", "-9223372036854775808"}, CommandLine2::plan(INT64_MIN)},
        {{"plan", "9223372036854775808"}, unreadGoal("9223372036854775808")},
        {{"plan", "\xd9\xa2"}, unreadGoal("\xd9\xa2")},  // an Arabic-Indic digit
        {{"plan", "0x10"}, unreadGoal("0x10")},
        {{"plan", "nan"}, unreadGoal("nan")},
        {{"plan", "1e309"}, unreadGoal("1e309")},
        {{"plan", "99999999999999999999"}, unreadGoal("99999999999999999999")},
        {{"find"}, CommandLine2::help()},
        {{"find", "tax", "invoice"}, CommandLine2::find("tax invoice")},
        {{"find", "ext:pdf"}, CommandLine2::find("ext:pdf")},
        {{"find", "", "x"}, CommandLine2::find(" x")},
        {{"find", "-name"}, CommandLine2::find("-name")},
    };
    for (const auto& testCase : cases) {
        // parse receives the whole argument list and skips its first entry, so each case gets a
        // path in front of its words.
        std::vector<std::string> arguments = {"/usr/bin/korvane"};
        arguments.insert(arguments.end(), testCase.words.begin(), testCase.words.end());
        std::string shown;
        // Brackets make empty and space-led words visible in a failure message: {"plan", ""} shows
        // as "[plan][]".
        for (const auto& word : testCase.words) shown += "[" + word + "]";
        EXPECT_EQ(CommandLine2::parse(arguments), testCase.expected) << shown;
    }
}

TEST(CommandGrammar, AppLinks) {
    const std::vector<std::pair<std::string, Command>> cases = {
        {"korvane://report", CommandLine2::report()},
        {"korvane://caches", CommandLine2::caches()},
        {"korvane://help", std::nullopt},
        {"korvane://unknown", std::nullopt},
        {"korvane:report", std::nullopt},
        {"other://report", std::nullopt},
        {"report", std::nullopt},
        {"KORVANE://report", std::nullopt},
        {"korvane://clean?category=npm", CommandLine2::clean("npm", true)},
        {"korvane://clean", std::nullopt},
        {"korvane://clean?category", std::nullopt},
        {"korvane://clean?category&category=npm", std::nullopt},
        {"korvane://clean?category=", CommandLine2::clean("", true)},
        {"korvane://plan?gb=20", CommandLine2::plan(20)},
        {"korvane://plan", CommandLine2::plan(std::nullopt)},
        {"korvane://plan?gb=lots", unreadGoal("lots")},
        {"korvane://find?q=invoice", CommandLine2::find("invoice")},
        {"korvane://find?q=", CommandLine2::find("")},
        {"korvane://find", std::nullopt},
        {"korvane://find?q=tax%20invoice", CommandLine2::find("tax invoice")},
        {"korvane://find?q=a+b", CommandLine2::find("a+b")},
        {"korvane://find?q=first&q=second", CommandLine2::find("first")},
        {"korvane://find/ignored/path?other=1&q=x#fragment", CommandLine2::find("x")},
        {"korvane://user@find:8080?q=x", CommandLine2::find("x")},
        {"korvane://find?q=%zz", std::nullopt},
        {"korvane://plan?gb=%zz", CommandLine2::plan(std::nullopt)},
        {"korvane://report?from=%zz", CommandLine2::report()},
        {"korvane://rep%zzort", std::nullopt},
    };
    for (const auto& [text, expected] : cases) {
        const auto url = Url::parse(text);
        // A link that Url::parse rejects counts as no command, the same as parse returning
        // nullopt.
        const Command parsed = url ? CommandLine2::parse(*url) : std::nullopt;
        EXPECT_EQ(parsed, expected) << text;
    }
}

}  // namespace
}  // namespace korvane
