#include "platform/desktop_entry.h"

#include <fstream>
#include <iterator>

#include "platform/process.h"

namespace korvane {

namespace {

std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
    while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r')) text.remove_suffix(1);
    return text;
}

std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\' || i + 1 == value.size()) {
            out += value[i];
            continue;
        }
        switch (value[++i]) {
            case 's':
                out += ' ';
                break;
            case 'n':
                out += '\n';
                break;
            case 't':
                out += '\t';
                break;
            case 'r':
                out += '\r';
                break;
            case '\\':
                out += '\\';
                break;
            default:
                // Unknown escapes (";" in lists, the Exec quoting's own) stay for the next reader.
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

bool isFieldCode(std::string_view word) {
    return word.size() == 2 && word[0] == '%' &&
           std::string_view("fFuUickdDnNvm").find(word[1]) != std::string_view::npos;
}

}  // namespace

std::optional<std::string> DesktopEntry::value(std::string_view key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

bool DesktopEntry::isTrue(std::string_view key) const {
    auto found = values.find(key);
    return found != values.end() && found->second == "true";
}

bool DesktopEntry::isNotFalse(std::string_view key) const {
    auto found = values.find(key);
    return found == values.end() || found->second != "false";
}

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
    DesktopEntry entry;
    bool inMainGroup = false;
    bool sawMainGroup = false;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        std::string_view line = trimmed(text.substr(0, end));
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (line.empty() || line.front() == '#') continue;
        if (line.front() == '[') {
            // Only the first [Desktop Entry] group counts; actions and other groups follow it.
            if (sawMainGroup && inMainGroup) break;
            inMainGroup = line == "[Desktop Entry]";
            sawMainGroup = sawMainGroup || inMainGroup;
            continue;
        }
        if (!inMainGroup) continue;
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos) continue;
        std::string_view key = trimmed(line.substr(0, equals));
        if (key.empty()) continue;
        entry.values.emplace(std::string(key), unescapeValue(trimmed(line.substr(equals + 1))));
    }
    if (!sawMainGroup) return std::nullopt;
    return entry;
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& path, std::size_t limit) {
    std::ifstream file(path, std::ios::binary);
    if (!file) return std::nullopt;
    std::string text;
    text.resize(limit + 1);
    file.read(text.data(), static_cast<std::streamsize>(text.size()));
    if (file.bad()) return std::nullopt;
    auto length = static_cast<std::size_t>(file.gcount());
    if (length > limit) return std::nullopt;
    text.resize(length);
    return parseDesktopEntry(text);
}

std::vector<std::string> execWords(std::string_view exec) {
    std::vector<std::string> words;
    std::string word;
    bool inWord = false;
    bool quoted = false;
    bool wasQuoted = false;
    auto finish = [&] {
        if (!inWord) return;
        if (wasQuoted || !isFieldCode(word)) {
            std::string plain;
            for (std::size_t i = 0; i < word.size(); ++i) {
                // "%%" is a literal "%"; a field code inside a longer word has no value here.
                if (!wasQuoted && word[i] == '%' && i + 1 < word.size()) {
                    if (word[i + 1] == '%') plain += '%';
                    ++i;
                    continue;
                }
                plain += word[i];
            }
            if (!plain.empty() || wasQuoted) words.push_back(std::move(plain));
        }
        word.clear();
        inWord = false;
        wasQuoted = false;
    };
    for (std::size_t i = 0; i < exec.size(); ++i) {
        char c = exec[i];
        if (quoted) {
            if (c == '"') {
                quoted = false;
            } else if (c == '\\' && i + 1 < exec.size() &&
                       std::string_view("\"`$\\").find(exec[i + 1]) != std::string_view::npos) {
                word += exec[++i];
            } else {
                word += c;
            }
            continue;
        }
        if (c == ' ' || c == '\t' || c == '\n') {
            finish();
        } else if (c == '"') {
            quoted = true;
            inWord = true;
            wasQuoted = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    finish();
    return words;
}

std::optional<std::string> execProgram(std::string_view exec) {
    auto words = execWords(exec);
    if (words.empty() || words.front().empty()) return std::nullopt;
    return words.front();
}

std::optional<std::string> resolveProgram(const std::string& word) {
    if (word.empty() || word.find('\0') != std::string::npos) return std::nullopt;
    if (word.find('/') != std::string::npos) return word;
    return findProgram(word);
}

bool isSafeFileName(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

}  // namespace korvane
