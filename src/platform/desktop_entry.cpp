#include "platform/desktop_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>

#include "platform/file_descriptor.h"
#include "platform/line_reader.h"
#include "platform/process.h"

namespace korvane {

namespace {

// GLib's blanks: a vertical tab is none.
bool isSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f'; }

bool isValidUtf8(std::string_view text) {
    std::size_t i = 0;
    while (i < text.size()) {
        auto byte = static_cast<unsigned char>(text[i]);
        std::size_t length = byte < 0x80 ? 1 : (byte >> 5) == 0x6 ? 2 : (byte >> 4) == 0xe ? 3 : (byte >> 3) == 0x1e ? 4 : 0;
        if (length == 0 || i + length > text.size()) return false;
        std::uint32_t code = length == 1 ? byte : byte & (0x7fu >> length);
        for (std::size_t k = 1; k < length; ++k) {
            auto next = static_cast<unsigned char>(text[i + k]);
            if ((next & 0xc0) != 0x80) return false;
            code = (code << 6) | (next & 0x3f);
        }
        const std::uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
        if (code < least[length] || code > 0x10ffff || (code >= 0xd800 && code <= 0xdfff)) return false;
        i += length;
    }
    return true;
}

// GLib's string escapes. An unknown escape stays as written (GLib complains but still
// hands the value over, and the Exec quoting has its own); a lone "\" at the end goes.
std::string unescapeValue(std::string_view value) {
    std::string out;
    out.reserve(value.size());
    for (std::size_t i = 0; i < value.size(); ++i) {
        if (value[i] != '\\') {
            out += value[i];
            continue;
        }
        if (++i == value.size()) break;
        switch (value[i]) {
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
                out += '\\';
                out += value[i];
        }
    }
    return out;
}

bool isGroupName(std::string_view name) {
    if (name.empty()) return false;
    return std::none_of(name.begin(), name.end(), [](char c) {
        auto byte = static_cast<unsigned char>(c);
        return c == '[' || c == ']' || byte < 0x20 || byte == 0x7f;
    });
}

// A key as GLib accepts one: no "=", "[" or "]" except one trailing "[locale]" of
// letters, digits, "-", "_", "." and "@"; no space at either end.
bool isKeyName(std::string_view key) {
    std::size_t i = 0;
    while (i < key.size() && key[i] != '[' && key[i] != ']' && key[i] != '=') ++i;
    if (i == 0 || key.front() == ' ' || key[i - 1] == ' ') return false;
    if (i == key.size()) return true;
    if (key[i] != '[') return false;
    ++i;
    while (i < key.size() && (std::isalnum(static_cast<unsigned char>(key[i])) || key[i] == '-' || key[i] == '_' ||
                              key[i] == '.' || key[i] == '@' || static_cast<unsigned char>(key[i]) >= 0x80))
        ++i;
    return i + 1 == key.size() && key[i] == ']';
}

bool isFieldCode(std::string_view word) {
    return word.size() == 2 && word[0] == '%' &&
           std::string_view("fFuUickdDnNvm").find(word[1]) != std::string_view::npos;
}

// Reads a key file one line at a time, keeping the [Desktop Entry] group only.
class KeyFileReader {
public:
    // False once the text is no key file; the rest is then not worth reading.
    bool line(std::string_view line) {
        if (failed_) return false;
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        while (!line.empty() && isSpace(line.front())) line.remove_prefix(1);
        if (line.empty() || line.front() == '#') return true;
        if (line.front() == '[') {
            std::size_t close = line.find(']');
            if (close != std::string_view::npos) {
                std::string_view rest = line.substr(close + 1);
                while (!rest.empty() && (rest.front() == ' ' || rest.front() == '\t')) rest.remove_prefix(1);
                if (rest.empty()) {
                    std::string_view name = line.substr(1, close - 1);
                    if (!isGroupName(name)) return fail();
                    inGroup_ = true;
                    inMain_ = name == "Desktop Entry";
                    sawMain_ = sawMain_ || inMain_;
                    return true;
                }
            }
        }
        std::size_t equals = line.find('=');
        if (equals == std::string_view::npos || equals == 0) return fail();
        if (!inGroup_) return fail();
        std::string_view key = line.substr(0, equals);
        while (!key.empty() && isSpace(key.back())) key.remove_suffix(1);
        if (!isKeyName(key)) return fail();
        if (!inMain_) return true;
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && isSpace(value.front())) value.remove_prefix(1);
        // The last value of a repeated key is the one that counts; one that is no text
        // hides the earlier ones, as GLib then answers nothing.
        if (isValidUtf8(value))
            entry_.values.insert_or_assign(std::string(key), unescapeValue(value));
        else
            entry_.values.erase(std::string(key));
        return true;
    }

    std::optional<DesktopEntry> finish() {
        if (failed_ || !sawMain_) return std::nullopt;
        return std::move(entry_);
    }

private:
    bool fail() {
        failed_ = true;
        return false;
    }

    DesktopEntry entry_;
    bool inGroup_ = false;
    bool inMain_ = false;
    bool sawMain_ = false;
    bool failed_ = false;
};

std::optional<bool> readBoolean(std::string_view value) {
    while (!value.empty() && isSpace(value.back())) value.remove_suffix(1);
    if (value == "true" || value == "1") return true;
    if (value == "false" || value == "0") return false;
    return std::nullopt;
}

}  // namespace

std::optional<std::string> DesktopEntry::value(std::string_view key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return found->second;
}

std::optional<bool> DesktopEntry::boolean(std::string_view key) const {
    auto found = values.find(key);
    if (found == values.end()) return std::nullopt;
    return readBoolean(found->second);
}

bool DesktopEntry::isTrue(std::string_view key) const { return boolean(key) == true; }

bool DesktopEntry::isNotFalse(std::string_view key) const { return boolean(key) != false; }

std::optional<DesktopEntry> parseDesktopEntry(std::string_view text) {
    KeyFileReader reader;
    while (!text.empty()) {
        std::size_t end = text.find('\n');
        if (!reader.line(text.substr(0, end))) break;
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
    }
    return reader.finish();
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& path, std::size_t limit) {
    // Non-blocking, so a pipe named like an entry cannot hold the reader.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    KeyFileReader reader;
    if (readLines(file.get(), [&reader](std::string_view line) { return reader.line(line); }, limit) !=
        LinesRead::whole) {
        return std::nullopt;
    }
    return reader.finish();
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
        } else if (c == '\'') {
            // The launcher splits the line as a shell would: single quotes keep
            // everything up to the next one as it is.
            const std::size_t close = exec.find('\'', i + 1);
            const std::size_t stop = close == std::string_view::npos ? exec.size() : close;
            word.append(exec.substr(i + 1, stop - i - 1));
            inWord = true;
            wasQuoted = true;
            i = stop;
        } else if (c == '\\' && i + 1 < exec.size()) {
            // ...and a backslash outside quotes keeps the next character as it is.
            if (exec[++i] != '\n') word += exec[i];
            inWord = true;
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

namespace {

// The items of a list value ("GNOME;KDE;"); a ";" ends each item.
std::vector<std::string_view> listItems(std::string_view value) {
    std::vector<std::string_view> items;
    while (!value.empty()) {
        const std::size_t end = std::min(value.find(';'), value.size());
        items.push_back(value.substr(0, end));
        value.remove_prefix(std::min(end + 1, value.size()));
    }
    return items;
}

bool isExecutableFile(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && !S_ISDIR(info.st_mode) && ::access(path.c_str(), X_OK) == 0;
}

}  // namespace

bool isSwitchedOff(const DesktopEntry& entry) {
    return entry.isTrue("Hidden") ||
           (entry.values.contains("X-GNOME-Autostart-enabled") && !entry.isTrue("X-GNOME-Autostart-enabled"));
}

bool isShownIn(const DesktopEntry& entry, std::string_view currentDesktops) {
    const auto only = entry.value("OnlyShowIn");
    const auto notShown = entry.value("NotShowIn");
    const auto names = [](const std::optional<std::string>& list, std::string_view desktop) {
        if (!list) return false;
        const auto items = listItems(*list);
        return std::find(items.begin(), items.end(), desktop) != items.end();
    };
    while (!currentDesktops.empty()) {
        const std::size_t end = std::min(currentDesktops.find(':'), currentDesktops.size());
        const std::string_view desktop = currentDesktops.substr(0, end);
        currentDesktops.remove_prefix(std::min(end + 1, currentDesktops.size()));
        if (desktop.empty()) continue;
        if (names(only, desktop)) return true;
        if (names(notShown, desktop)) return false;
    }
    return !only.has_value();
}

bool hasTryExecProgram(const DesktopEntry& entry) {
    const auto program = entry.value("TryExec");
    if (!program || program->empty()) return true;
    if (program->find('/') != std::string::npos) return isExecutableFile(*program);
    const auto found = findProgram(*program);
    return found && isExecutableFile(*found);
}

bool isSafeFileName(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

}  // namespace korvane
