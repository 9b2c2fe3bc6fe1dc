#include "platform/desktop_entry.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdint>
#include <limits>
#include <vector>

#include "platform/file_descriptor.h"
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

// What GLib's key file makes of a line, given the [Desktop Entry] group only.
class KeyFileReader {
public:
    // One line as GLib sees it: without its line end, cut at its first NUL (GLib reads
    // each line as a C string), blanks in front skipped. False once the text is no key
    // file; the rest is then not worth reading.
    bool line(std::string_view line) {
        if (failed_) return false;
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
                    enterGroup(name);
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
        std::string_view value = line.substr(equals + 1);
        while (!value.empty() && isSpace(value.front())) value.remove_prefix(1);
        // GLib takes no file in another encoding, whatever the group is called.
        if (inStart_ && key == "Encoding" && !isUtf8Name(value)) return fail();
        if (!inMain_) return true;
        // The last value of a repeated key is the one that counts; one that is no text
        // hides the earlier ones, as GLib then answers nothing.
        if (isValidUtf8(value))
            entry_.values.insert_or_assign(std::string(key), unescapeValue(value));
        else
            entry_.values.erase(std::string(key));
        return true;
    }

    // The last line of a file read only in part, cut where the reading stopped: taken
    // for what it shows so far. Whatever it might still turn into, only what was read
    // whole can make the file unreadable.
    void partLine(std::string_view line) {
        if (failed_) return;
        this->line(line);
        failed_ = false;
    }

    std::optional<DesktopEntry> finish() {
        if (failed_ || !sawMain_) return std::nullopt;
        return std::move(entry_);
    }

    // Of a file read only in part: what its read part says, even without a [Desktop Entry]
    // group so far (one may follow); absent only when the read part makes it unreadable.
    std::optional<DesktopEntry> finishPart() {
        if (failed_) return std::nullopt;
        entry_.readWhole = false;
        return std::move(entry_);
    }

private:
    static bool isUtf8Name(std::string_view value) {
        return value.size() == 5 && std::equal(value.begin(), value.end(), "UTF-8", [](char a, char b) {
                   return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
               });
    }

    void enterGroup(std::string_view name) {
        const bool first = !inGroup_;
        inGroup_ = true;
        inMain_ = name == "Desktop Entry";
        if (first) {
            startName_ = std::string(name);
            entry_.startsWithMain = inMain_;
        }
        inStart_ = first || name == startName_;
        sawMain_ = sawMain_ || inMain_;
    }

    bool fail() {
        failed_ = true;
        return false;
    }

    DesktopEntry entry_;
    std::string startName_;
    bool inGroup_ = false;
    bool inMain_ = false;
    bool inStart_ = false;
    bool sawMain_ = false;
    bool failed_ = false;
};

// Cuts bytes into lines for the reader, holding one line at a time: blanks before a
// line's text, a comment, and whatever follows a NUL are passed over unheld.
class KeyFileLines {
public:
    explicit KeyFileLines(KeyFileReader& reader) : reader_(reader) {}

    // False once the rest does not matter.
    bool feed(std::string_view bytes) {
        for (std::size_t i = 0; i < bytes.size(); ++i) {
            const char c = bytes[i];
            if (c == '\n') {
                if (!endLine()) return false;
                continue;
            }
            switch (mode_) {
                case Mode::leading:
                    if (isSpace(c)) break;
                    if (c == '#' || c == '\0') {
                        mode_ = Mode::skipping;
                        break;
                    }
                    mode_ = Mode::holding;
                    text_ += c;
                    break;
                case Mode::holding: {
                    if (c == '\0') {
                        cut_ = true;
                        mode_ = Mode::skipping;
                        break;
                    }
                    // Take the run up to the next line end or NUL at once.
                    const std::size_t stop =
                        std::min(bytes.find_first_of(std::string_view("\n\0", 2), i), bytes.size());
                    text_.append(bytes.substr(i, stop - i));
                    i = stop - 1;
                    break;
                }
                case Mode::skipping: {
                    // Straight on to the line's end.
                    const std::size_t end = bytes.find('\n', i);
                    i = (end == std::string_view::npos ? bytes.size() : end) - 1;
                    break;
                }
            }
        }
        return true;
    }

    void finish() {
        if (mode_ != Mode::leading || !text_.empty()) endLine();
    }

    // The reading stopped before the file's end: a line still open is only a part of one.
    void finishPart() {
        if (mode_ != Mode::holding) return finish();
        std::string_view line = text_;
        // The cut may fall inside a character.
        std::size_t start = line.size();
        while (start > 0 && line.size() - start < 4 && (static_cast<unsigned char>(line[start - 1]) & 0xc0) == 0x80)
            --start;
        if (start > 0 && static_cast<unsigned char>(line[start - 1]) >= 0xc0) {
            const auto lead = static_cast<unsigned char>(line[start - 1]);
            const std::size_t length = lead >= 0xf0 ? 4 : lead >= 0xe0 ? 3 : 2;
            if (line.size() - (start - 1) < length) line = line.substr(0, start - 1);
        }
        reader_.partLine(line);
    }

private:
    enum class Mode { leading, holding, skipping };

    bool endLine() {
        bool goesOn = true;
        if (mode_ == Mode::holding || (mode_ == Mode::skipping && !text_.empty())) {
            std::string_view line = text_;
            // GLib drops a "\r" that ends the line, before the line is cut at a NUL.
            if (!cut_ && !line.empty() && line.back() == '\r') line.remove_suffix(1);
            goesOn = reader_.line(line);
        }
        text_.clear();
        mode_ = Mode::leading;
        cut_ = false;
        return goesOn;
    }

    KeyFileReader& reader_;
    std::string text_;
    Mode mode_ = Mode::leading;
    bool cut_ = false;  // a NUL ended the line's text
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
    KeyFileLines lines(reader);
    if (lines.feed(text)) lines.finish();
    return reader.finish();
}

std::optional<DesktopEntry> readDesktopEntry(const std::string& path) {
    // Non-blocking, so a pipe named like an entry cannot hold the reader.
    FileDescriptor file(::open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    if (!file.isOpen()) return std::nullopt;
    struct stat info {};
    if (::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    KeyFileReader reader;
    KeyFileLines lines(reader);
    std::vector<char> buffer(64 * 1024);
    std::size_t total = 0;
    while (true) {
        // One byte past the limit tells whether there is more.
        const std::size_t wanted = std::min(buffer.size(), desktopEntryReadLimit + 1 - total);
        const ssize_t got = ::read(file.get(), buffer.data(), wanted);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) return std::nullopt;
        if (got == 0) break;
        std::size_t kept = static_cast<std::size_t>(got);
        const bool more = total + kept > desktopEntryReadLimit;
        if (more) kept = desktopEntryReadLimit - total;
        total += kept;
        if (!lines.feed(std::string_view(buffer.data(), kept))) return std::nullopt;
        if (more) {
            lines.finishPart();
            return reader.finishPart();
        }
    }
    lines.finish();
    return reader.finish();
}

std::vector<std::string> execWords(std::string_view exec) {
    return firstExecWords(exec, std::numeric_limits<std::size_t>::max()).words;
}

ExecWords firstExecWords(std::string_view exec, std::size_t limit) {
    ExecWords result;
    std::vector<std::string>& words = result.words;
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
        if (!inWord && c != ' ' && c != '\t' && c != '\n' && words.size() >= limit) {
            result.cut = true;
            return result;
        }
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
    return result;
}

std::optional<std::string> execProgram(std::string_view exec) {
    auto words = firstExecWords(exec, 1).words;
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

std::optional<std::string> shellFirstWord(std::string_view exec) {
    // The whole line is split, since a fault anywhere in it fails it, but only the first
    // word is kept: a line of millions of words holds no more than one.
    std::optional<std::string> first;
    std::string word;
    bool inWord = false;
    for (std::size_t i = 0; i < exec.size(); ++i) {
        const char c = exec[i];
        if (c == ' ' || c == '\t' || c == '\n') {
            if (inWord && !first) first = std::move(word);
            word.clear();
            inWord = false;
        } else if (c == '#' && (i == 0 || exec[i - 1] == ' ' || exec[i - 1] == '\n')) {
            // After a space or a line break (even an escaped one) a comment runs to the
            // line's end, and takes that line break with it.
            const std::size_t end = exec.find('\n', i);
            i = end == std::string_view::npos ? exec.size() : end;
        } else if (c == '\\') {
            if (++i == exec.size()) return std::nullopt;
            if (exec[i] != '\n') word += exec[i];
            inWord = true;
        } else if (c == '\'') {
            const std::size_t close = exec.find('\'', i + 1);
            if (close == std::string_view::npos) return std::nullopt;
            word.append(exec.substr(i + 1, close - i - 1));
            i = close;
            inWord = true;
        } else if (c == '"') {
            std::size_t k = i + 1;
            for (; k < exec.size() && exec[k] != '"'; ++k) {
                if (exec[k] == '\\' && k + 1 < exec.size() &&
                    std::string_view("\"`$\\\n").find(exec[k + 1]) != std::string_view::npos) {
                    if (exec[++k] != '\n') word += exec[k];
                } else {
                    word += exec[k];
                }
            }
            if (k == exec.size()) return std::nullopt;
            i = k;
            inWord = true;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord && !first) first = std::move(word);
    return first;
}

bool loadsAsApplication(const DesktopEntry& entry) {
    if (!entry.startsWithMain || entry.value("Type") != "Application" || !hasTryExecProgram(entry)) return false;
    // Read in place: an Exec= line may be many megabytes long.
    const auto exec = entry.values.find("Exec");
    if (exec == entry.values.end() || exec->second.empty()) return true;
    const auto program = shellFirstWord(exec->second);
    if (!program) return false;
    if (program->find('/') != std::string::npos) return isExecutableFile(*program);
    const auto found = findProgram(*program);
    return found && isExecutableFile(*found);
}

bool isSafeFileName(std::string_view id) {
    return !id.empty() && id != "." && id != ".." && id.find('/') == std::string_view::npos &&
           id.find('\0') == std::string_view::npos;
}

}  // namespace korvane
