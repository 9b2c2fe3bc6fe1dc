#include "apps/unit_install.h"

#include <grp.h>
#include <sys/utsname.h>
#include <unistd.h>

#include <array>
#include <cstdint>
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

// The first bytes of a small system file, or absent without it. A few hundred bytes on
// any real system: what lies further tells nothing more.
std::optional<std::string> systemFile(const char* path, bool* whole = nullptr) {
    std::ifstream file(path);
    if (!file) return std::nullopt;
    std::string text(64 * 1024 + 1, '\0');
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    text.resize(static_cast<std::size_t>(file.gcount()));
    if (whole != nullptr) *whole = text.size() <= 64 * 1024 && !file.bad();
    if (text.size() > 64 * 1024) text.resize(64 * 1024);
    return text;
}

// A field of the system's os-release file ("" when it has none), its quotes taken away;
// absent without the file.
std::optional<std::string> osRelease(std::string_view field) {
    for (const char* path : {"/etc/os-release", "/usr/lib/os-release"}) {
        const auto text = systemFile(path);
        if (!text) continue;
        std::istringstream lines(*text);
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

// Text as systemd takes it for UTF-8: well formed, and no surrogate or noncharacter.
bool isSystemdUtf8(std::string_view text) {
    for (std::size_t i = 0; i < text.size();) {
        const auto lead = static_cast<unsigned char>(text[i]);
        const std::size_t length = lead < 0x80             ? 1
                                   : (lead & 0xE0) == 0xC0 ? 2
                                   : (lead & 0xF0) == 0xE0 ? 3
                                   : (lead & 0xF8) == 0xF0 ? 4
                                                           : 0;
        if (length == 0 || i + length > text.size()) return false;
        std::uint32_t code = length == 1 ? lead : lead & (0x7Fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            const auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xC0) != 0x80) return false;
            code = (code << 6) | (next & 0x3Fu);
        }
        const std::size_t shortest = code < 0x80 ? 1 : code < 0x800 ? 2 : code < 0x10000 ? 3 : 4;
        if (shortest != length || code >= 0x110000 || (code & 0xFFFFF800) == 0xD800 ||
            (code >= 0xFDD0 && code <= 0xFDEF) || (code & 0xFFFE) == 0xFFFE)
            return false;
        i += length;
    }
    return true;
}

// The pretty host name, else the short one, as systemd fills in "%q". A machine-info
// larger than what is read here (no real one is) gives no pretty name.
std::string prettyOrShortHostName(const StartupItems::UnitSpecifiers& specifiers) {
    bool whole = false;
    if (const auto text = systemFile("/etc/machine-info", &whole); text && whole) {
        if (auto pretty = prettyHostName(*text)) return *pretty;
    }
    return StartupItems::expandSpecifiers("%l", specifiers).value_or(std::string());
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
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

std::optional<std::string> prettyHostName(std::string_view text) {
    // systemd reads the file as one string and refuses it when a NUL would cut it short.
    if (text.find('\0') != std::string_view::npos) return std::nullopt;
    enum class State {
        beforeKey,
        key,
        beforeValue,
        value,
        valueEscape,
        singleQuoted,
        doubleQuoted,
        doubleQuotedEscape,
        comment,
        commentEscape
    };
    const auto isNewline = [](char c) { return c == '\n' || c == '\r'; };
    const auto isBlank = [](char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; };
    constexpr std::size_t none = std::string::npos;
    State state = State::beforeKey;
    std::string key;
    std::optional<std::string> value;  // absent until a byte of it is taken
    std::size_t keyBlank = none;       // where the blanks that end the key start
    std::size_t valueBlank = none;     // where the blanks that end the value start
    std::optional<std::string> pretty;
    bool refused = false;
    const auto append = [&](char c) {
        if (!value) value.emplace();
        *value += c;
    };
    // One assignment; a key or value that is not UTF-8 makes systemd refuse the file.
    const auto take = [&](bool trimValue) {
        if (keyBlank != none) key.resize(keyBlank);
        if (trimValue && value && valueBlank != none) value->resize(valueBlank);
        if (!isSystemdUtf8(key) || (value && !isSystemdUtf8(*value))) refused = true;
        if (key == "PRETTY_HOSTNAME") pretty = value;
        key.clear();
        value.reset();
    };
    for (const char c : text) {
        if (refused) break;
        switch (state) {
            case State::beforeKey:
                if (c == '#' || c == ';') {
                    state = State::comment;
                } else if (!isBlank(c)) {
                    state = State::key;
                    keyBlank = none;
                    key += c;
                }
                break;
            case State::key:
                if (isNewline(c)) {
                    state = State::beforeKey;
                    key.clear();
                } else if (c == '=') {
                    state = State::beforeValue;
                    valueBlank = none;
                } else {
                    if (!isBlank(c))
                        keyBlank = none;
                    else if (keyBlank == none)
                        keyBlank = key.size();
                    key += c;
                }
                break;
            case State::beforeValue:
                if (isNewline(c)) {
                    state = State::beforeKey;
                    take(false);
                } else if (c == '\'') {
                    state = State::singleQuoted;
                } else if (c == '"') {
                    state = State::doubleQuoted;
                } else if (c == '\\') {
                    state = State::valueEscape;
                } else if (!isBlank(c)) {
                    state = State::value;
                    append(c);
                }
                break;
            case State::value:
                if (isNewline(c)) {
                    state = State::beforeKey;
                    take(true);
                } else if (c == '\\') {
                    state = State::valueEscape;
                    valueBlank = none;
                } else {
                    if (!isBlank(c))
                        valueBlank = none;
                    else if (valueBlank == none)
                        valueBlank = value ? value->size() : 0;
                    append(c);
                }
                break;
            case State::valueEscape:
                // An escaped line end joins the next line.
                state = State::value;
                if (!isNewline(c)) append(c);
                break;
            case State::singleQuoted:
                if (c == '\'')
                    state = State::beforeValue;
                else
                    append(c);
                break;
            case State::doubleQuoted:
                if (c == '"')
                    state = State::beforeValue;
                else if (c == '\\')
                    state = State::doubleQuotedEscape;
                else
                    append(c);
                break;
            case State::doubleQuotedEscape:
                // As the shell: only these lose their "\", and an escaped line feed goes.
                state = State::doubleQuoted;
                if (std::string_view("\"\\`$").find(c) != std::string_view::npos) {
                    append(c);
                } else if (c != '\n') {
                    append('\\');
                    append(c);
                }
                break;
            case State::comment:
                if (c == '\\')
                    state = State::commentEscape;
                else if (isNewline(c))
                    state = State::beforeKey;
                break;
            case State::commentEscape:
                // A comment ending in "\" goes on in the next line.
                state = State::comment;
                break;
        }
    }
    if (!refused && state != State::beforeKey && state != State::key && state != State::comment &&
        state != State::commentEscape)
        take(state == State::value);
    if (refused || !pretty || pretty->empty()) return std::nullopt;
    return pretty;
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
        if (letter == 'q') {
            out += prettyOrShortHostName(specifiers);
            continue;
        }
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
    if (!StartupItems::isUnitName(*name) || *name == unit) return std::nullopt;
    // Of the unit's own kind and type, and of its instance.
    const NameParts own = partsOf(unit);
    const NameParts parts = partsOf(*name);
    if (parts.hasAt != own.hasAt || parts.instance != own.instance || parts.type != own.type) return std::nullopt;
    return name;
}

}  // namespace korvane::UnitInstall
