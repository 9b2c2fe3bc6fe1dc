#include "apps/unit_install.h"

#include <grp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <fstream>
#include <map>
#include <sstream>

#include "apps/unit_cost.h"

namespace korvane::UnitInstall {

namespace {

bool isWhitespace(char c) {
    return c == ' ' || c == '\t' || c == '\n' || c == '\r';
}

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && isWhitespace(text.front())) text.remove_prefix(1);
    while (!text.empty() && isWhitespace(text.back())) text.remove_suffix(1);
    return text;
}

// The words of an Also= value, split at blanks as systemd splits it, each as written and,
// when it holds a "\", with each "\" taking the next byte as it is: a unit named either
// way is measured.
void addAlsoWords(std::string_view value, std::vector<std::string>& words) {
    std::size_t i = 0;
    while (i < value.size()) {
        while (i < value.size() && isWhitespace(value[i])) ++i;
        const std::size_t start = i;
        while (i < value.size() && !isWhitespace(value[i])) ++i;
        if (i == start) break;
        std::string word(value.substr(start, i - start));
        if (word.find('\\') != std::string::npos) {
            std::string plain;
            for (std::size_t k = 0; k < word.size(); ++k) {
                if (word[k] == '\\' && k + 1 < word.size()) ++k;
                plain += word[k];
            }
            words.push_back(std::move(plain));
        }
        words.push_back(std::move(word));
    }
}

// The words of a list value as systemd splits Alias= (a "\" is a byte like any other, a
// quoted part keeps its blanks and loses its quotes). An unclosed quote drops that word
// and the rest of the line, as systemd drops them.
void addListWords(std::string_view value, std::vector<std::string>& words) {
    std::size_t i = 0;
    while (true) {
        while (i < value.size() && isWhitespace(value[i])) ++i;
        if (i == value.size()) return;
        std::string word;
        char quote = 0;
        for (; i < value.size(); ++i) {
            const char c = value[i];
            if (quote != 0) {
                if (c == quote)
                    quote = 0;
                else
                    word += c;
            } else if (c == '\'' || c == '"') {
                quote = c;
            } else if (isWhitespace(c)) {
                break;
            } else {
                word += c;
            }
        }
        if (quote != 0) return;
        words.push_back(std::move(word));
    }
}

struct NameParts {
    std::string_view prefix;    // before the "@", or the whole stem
    std::string_view instance;  // after the "@"; empty for a template
    std::string_view type;      // from the last ".", the dot included
    bool hasAt = false;
};

NameParts partsOf(std::string_view name) {
    const std::size_t dot = name.rfind('.');
    const std::size_t at = name.find('@');
    NameParts parts;
    parts.type = name.substr(dot);
    parts.hasAt = at < dot;
    parts.prefix = name.substr(0, parts.hasAt ? at : dot);
    if (parts.hasAt) parts.instance = name.substr(at + 1, dot - at - 1);
    return parts;
}

// A field of the system's os-release file ("" when it has none), its quotes taken away;
// absent without the file.
std::optional<std::string> osRelease(std::string_view field) {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        std::ifstream file(path);
        if (!file) continue;
        // A few hundred bytes on any real system: what lies further tells nothing more.
        std::string text(64 * 1024, '\0');
        file.read(text.data(), static_cast<std::streamsize>(text.size()));
        text.resize(static_cast<std::size_t>(file.gcount()));
        std::istringstream lines(text);
        for (std::string line; std::getline(lines, line);) {
            if (!line.starts_with(field) || line.size() <= field.size() || line[field.size()] != '=') continue;
            std::string value(trimmed(std::string_view(line).substr(field.size() + 1)));
            if (value.size() >= 2 && (value.front() == '"' || value.front() == '\'') && value.back() == value.front())
                value = value.substr(1, value.size() - 2);
            return value;
        }
        return std::string();
    }
    return std::nullopt;
}

// The architecture's name as systemd writes it: the machine's own, but for those it
// names otherwise.
std::optional<std::string> architecture() {
    utsname system{};
    if (::uname(&system) != 0) return std::nullopt;
    const std::string machine = system.machine;
    static const std::map<std::string, std::string> renamed = {
        {"x86_64", "x86-64"}, {"aarch64", "arm64"},      {"aarch64_be", "arm64-be"}, {"ppc64le", "ppc64-le"},
        {"ppcle", "ppc-le"},  {"mips64el", "mips64-le"}, {"mipsel", "mips-le"}};
    if (const auto name = renamed.find(machine); name != renamed.end()) return name->second;
    if (machine.size() == 4 && machine.front() == 'i' && machine.ends_with("86")) return "x86";
    if (machine.starts_with("arm")) return machine.ends_with('b') ? "arm-be" : "arm";
    return machine;
}

std::optional<std::string> groupName() {
    group own{};
    group* found = nullptr;
    std::array<char, 16 * 1024> buffer{};
    if (::getgrgid_r(::getgid(), &own, buffer.data(), buffer.size(), &found) != 0 || found == nullptr)
        return std::nullopt;
    return std::string(own.gr_name);
}

// What the specifiers of [Install] that name the system and the user's group stand for;
// absent for any other letter, and an absent value where it can't be told.
std::optional<std::optional<std::string>> machineSpecifier(char letter) {
    static const std::map<char, std::string_view> fields = {{'A', "IMAGE_VERSION"}, {'B', "BUILD_ID"},
                                                            {'M', "IMAGE_ID"},      {'o', "ID"},
                                                            {'w', "VERSION_ID"},    {'W', "VARIANT_ID"}};
    if (const auto field = fields.find(letter); field != fields.end()) return osRelease(field->second);
    if (letter == 'a') return architecture();
    if (letter == 'g') return groupName();
    if (letter == 'G') return std::to_string(::getgid());
    return std::nullopt;
}

}  // namespace

void read(std::string_view text, Section& section) {
    bool inInstall = false;
    UnitCost::logicalLines(text, [&](std::string_view line) {
        line = trimmed(line);
        if (line.empty()) return;
        if (line.front() == '[') {
            inInstall = line == "[Install]";
            return;
        }
        const std::size_t equals = line.find('=');
        if (!inInstall || equals == std::string_view::npos || equals == 0) return;
        const std::string_view key = trimmed(line.substr(0, equals));
        const std::string_view value = trimmed(line.substr(equals + 1));
        if (key == "Also") {
            addAlsoWords(value, section.also);
        } else if (key == "Alias") {
            if (value.empty())
                section.aliases.clear();
            else
                addListWords(value, section.aliases);
        }
    });
}

std::vector<std::string> dropIns(const std::string& unit, const std::vector<std::string>& searchPath) {
    std::vector<std::string> folders;
    for (const auto& name : {std::optional<std::string>(unit), StartupItems::templateOf(unit)}) {
        if (!name) continue;
        for (const auto& folder : searchPath) folders.push_back(folder + "/" + *name + ".d");
    }
    return StartupItems::dropInFiles(folders, UnitCost::folderLimit);
}

bool isLinkName(std::string_view name) {
    return StartupItems::isUnitName(name) && name.front() != '-' && name.find("..") == std::string_view::npos;
}

std::string withInstanceOf(const std::string& name, const std::string& unit) {
    if (!StartupItems::isUnitName(name) || !StartupItems::isUnitName(unit) || !StartupItems::templateOf(unit))
        return name;
    const NameParts parts = partsOf(name);
    if (!parts.hasAt || !parts.instance.empty()) return name;
    return std::string(parts.prefix) + "@" + std::string(partsOf(unit).instance) + std::string(parts.type);
}

std::optional<std::string> expanded(std::string_view word, const StartupItems::UnitSpecifiers& specifiers) {
    std::string out;
    for (std::size_t i = 0; i < word.size(); ++i) {
        if (word[i] != '%' || i + 1 == word.size()) {
            out += word[i];
            continue;
        }
        const char letter = word[++i];
        if (auto machine = machineSpecifier(letter)) {
            if (!*machine) return std::nullopt;
            out += **machine;
            continue;
        }
        // The unit's name and its parts, the host's and the user's, as units have them.
        if (std::string_view("ijnNpbHlmvuU%").find(letter) == std::string_view::npos) return std::nullopt;
        const char specifier[] = {'%', letter};
        auto value = StartupItems::expandSpecifiers(std::string_view(specifier, 2), specifiers);
        if (!value) return std::nullopt;
        out += *value;
    }
    return out;
}

std::optional<std::string> aliasName(std::string_view word, const StartupItems::UnitSpecifiers& specifiers) {
    const std::string& unit = specifiers.unit;
    if (word.find('/') != std::string_view::npos || !StartupItems::isUnitName(unit)) return std::nullopt;
    auto name = expanded(word, specifiers);
    if (!name || !StartupItems::isUnitName(*name)) return std::nullopt;
    *name = withInstanceOf(*name, unit);
    if (!isLinkName(*name) || *name == unit) return std::nullopt;
    // Of the unit's own kind and type, and of its instance.
    const NameParts own = partsOf(unit);
    const NameParts parts = partsOf(*name);
    if (parts.hasAt != own.hasAt || parts.instance != own.instance || parts.type != own.type) return std::nullopt;
    return name;
}

}  // namespace korvane::UnitInstall
