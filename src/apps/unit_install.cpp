#include "apps/unit_install.h"

#include <map>

#include "apps/unit_cost.h"
#include "platform/directory_entries.h"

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
    std::map<std::string, std::string> byName;  // file name → path; the first folder to have it wins
    for (const auto& folder : folders) {
        const auto listing = listDirectory(folder, UnitCost::folderLimit);
        if (!listing) continue;
        for (const auto& entry : *listing) {
            if (!entry.name.starts_with('.') && entry.name.ends_with(".conf"))
                byName.emplace(entry.name, folder + "/" + entry.name);
        }
    }
    std::vector<std::string> paths;
    for (const auto& [name, path] : byName) paths.push_back(path);
    return paths;
}

std::string withInstanceOf(const std::string& name, const std::string& unit) {
    if (!StartupItems::isUnitName(name) || !StartupItems::isUnitName(unit) || !StartupItems::templateOf(unit))
        return name;
    const NameParts parts = partsOf(name);
    if (!parts.hasAt || !parts.instance.empty()) return name;
    return std::string(parts.prefix) + "@" + std::string(partsOf(unit).instance) + std::string(parts.type);
}

std::optional<std::string> expanded(std::string_view word, const StartupItems::UnitSpecifiers& specifiers) {
    // The specifiers of [Install]: the unit's name and its parts, the machine's, the user's.
    constexpr std::string_view known = "ijnNpaAbBHlmMovwWgGuU%";
    for (std::size_t i = 0; i + 1 < word.size(); ++i) {
        if (word[i] != '%') continue;
        if (known.find(word[++i]) == std::string_view::npos) return std::nullopt;
    }
    return StartupItems::expandSpecifiers(word, specifiers);
}

std::optional<std::string> aliasName(std::string_view word, const StartupItems::UnitSpecifiers& specifiers) {
    const std::string& unit = specifiers.unit;
    if (word.find('/') != std::string_view::npos || !StartupItems::isUnitName(unit)) return std::nullopt;
    auto name = expanded(word, specifiers);
    if (!name || !StartupItems::isUnitName(*name)) return std::nullopt;
    *name = withInstanceOf(*name, unit);
    if (!StartupItems::isUnitName(*name) || name->front() == '-' || name->find("..") != std::string::npos ||
        *name == unit)
        return std::nullopt;
    // Of the unit's own kind and type, and of its instance.
    const NameParts own = partsOf(unit);
    const NameParts parts = partsOf(*name);
    if (parts.hasAt != own.hasAt || parts.instance != own.instance || parts.type != own.type) return std::nullopt;
    return name;
}

}  // namespace korvane::UnitInstall
