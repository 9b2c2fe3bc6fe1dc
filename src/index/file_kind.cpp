/*
 * Sorts files into nine display kinds, either by a folder their path passes through or by the
 * extension of their name. context scans the path's pieces for app bundles, developer folders and
 * cache folders. stronger chooses between two contexts by a fixed rank, and `of` lets any context
 * override the extension. The extension lookups share extensionPeriod and one lazily built table
 * of lowercase extensions, with entry points for strings, for raw row-name bytes and for a
 * caller's candidate list. rawValue and fromRawValue map a kind to and from its display name by
 * its position here.
 */
#include "index/file_kind.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>

#include "platform/utf8_text.h"

namespace korvane {

namespace {

using namespace std::string_view_literals;

// rawValue reads displayNames[value_] and fromRawValue casts a position back to Value, so this
// order must follow the Value enumeration.
constexpr std::array<std::string_view, 9> displayNames = {
    "Developer files"sv,        "Images"sv, "Video"sv,         "Audio"sv, "Documents"sv,
    "Archives & disk images"sv, "Apps"sv,   "Caches & logs"sv, "Other"sv};

// Function-local statics: built once, thread-safely, on first use.
const std::unordered_set<std::string_view>& developerFolders() {
    // Pieces are compared whole and case-sensitively, so "Node_Modules" is not a developer folder.
    static const std::unordered_set<std::string_view> names = {
        "node_modules", ".git",          "target", "DerivedData", ".build",      "Pods",         ".venv",
        "venv",         "site-packages", ".npm",   ".cargo",      ".rustup",     ".gradle",      ".m2",
        ".nvm",         ".pyenv",        ".next",  ".turbo",      "__pycache__", "CoreSimulator"};
    return names;
}

const std::unordered_set<std::string_view>& cacheFolders() {
    // Exact comparison is why both "Logs" and "logs" are listed.
    static const std::unordered_set<std::string_view> names = {"Caches",     "Cache", "Logs",     ".cache",
                                                               "Code Cache", "logs",  "GPUCache", "CachedData"};
    return names;
}

const std::unordered_map<std::string_view, FileKind::Value>& byExtension() {
    // The immediately invoked lambda fills the map once, on first use.
    static const auto table = [] {
        std::unordered_map<std::string_view, FileKind::Value> map;
        const auto add = [&](FileKind::Value kind, std::initializer_list<std::string_view> extensions) {
            // emplace leaves an existing key alone, so an extension listed twice keeps the kind it
            // was first added with.
            for (const auto extension : extensions) map.emplace(extension, kind);
        };
        add(FileKind::images, {"jpg", "jpeg", "png", "gif", "heic", "heif", "tiff", "tif", "bmp", "webp", "avif", "raw",
                               "cr2", "nef", "arw", "dng", "svg", "psd", "ico"});
        add(FileKind::video, {"mov", "mp4", "m4v", "avi", "mkv", "webm", "wmv", "flv", "mpg", "mpeg", "3gp"});
        add(FileKind::audio, {"mp3", "m4a", "aac", "wav", "aiff", "aif", "flac", "ogg", "opus", "caf"});
        add(FileKind::documents, {"pdf", "doc", "docx", "xls", "xlsx", "ppt", "pptx", "key", "pages", "numbers", "txt",
                                  "rtf", "md", "csv", "epub", "odt"});
        // Only the last extension counts, so "backup.tar.gz" is found through "gz".
        add(FileKind::archives, {"zip", "dmg", "pkg", "xip", "iso", "tar", "gz", "tgz", "bz2", "xz", "7z", "rar"});
        return map;
    }();
    return table;
}

// Position of the period that starts the extension; never the first byte, so a name
// such as .zshrc, whose only period leads, has no extension.
std::optional<std::size_t> extensionPeriod(std::span<const std::uint8_t> name) {
    // The loop stops before index 0, so a leading period never starts an extension; "file."
    // returns its final index and leaves an empty extension.
    for (std::size_t at = name.size(); at > 1; --at) {
        if (name[at - 1] == '.') return at - 1;
    }
    return std::nullopt;
}

std::uint8_t asciiLower(std::uint8_t byte) {
    // Only A to Z change; bytes of 0x80 and above pass through, so multi-byte UTF-8 sequences stay
    // intact.
    return byte >= 'A' && byte <= 'Z' ? byte | 0x20 : byte;
}

template <typename Predicate>
bool anyPiece(std::string_view path, Predicate&& predicate) {
    std::size_t start = 0;
    // Empty pieces, from a leading, doubled or trailing slash, are visited but skipped; clamping
    // npos to the size ends the last piece at the path's end.
    while (start <= path.size()) {
        const std::size_t end = std::min(path.find('/', start), path.size());
        const std::string_view piece = path.substr(start, end - start);
        if (!piece.empty() && predicate(piece)) return true;
        start = end + 1;
    }
    return false;
}

}  // namespace

std::string_view FileKind::rawValue() const {
    return displayNames[value_];
}

std::optional<FileKind> FileKind::fromRawValue(std::string_view raw) {
    for (std::size_t i = 0; i < displayNames.size(); ++i) {
        if (displayNames[i] == raw) return FileKind(static_cast<Value>(i));
    }
    return std::nullopt;
}

const std::array<FileKind, 9>& FileKind::allCases() {
    static constexpr std::array<FileKind, 9> cases = {developer, images, video,      audio, documents,
                                                      archives,  apps,   cachesLogs, other};
    return cases;
}

std::optional<FileKind> FileKind::context(std::string_view path) {
    // Kind by kind over all pieces: the strength order decides, not where the piece lies.
    if (anyPiece(path, [](std::string_view piece) { return piece.ends_with(".app"); })) return apps;
    if (anyPiece(path, [](std::string_view piece) { return developerFolders().contains(piece); })) return developer;
    if (anyPiece(path, [](std::string_view piece) { return cacheFolders().contains(piece); })) return cachesLogs;
    return std::nullopt;
}

// Ranks are apps 3, developer 2, cachesLogs 1 and everything else 0; on a tie `a` is returned, so
// stronger(images, nullopt) is images.
std::optional<FileKind> FileKind::stronger(std::optional<FileKind> a, std::optional<FileKind> b) {
    const auto rank = [](std::optional<FileKind> kind) {
        if (!kind) return 0;
        switch (*kind) {
            case apps:
                return 3;
            case developer:
                return 2;
            case cachesLogs:
                return 1;
            default:
                return 0;
        }
    };
    return rank(b) > rank(a) ? b : a;
}

FileKind FileKind::of(std::string_view name, std::optional<FileKind> context) {
    // Any context wins outright: "photo.jpg" inside a cache folder counts as caches and logs.
    if (context) return *context;
    // The name's bytes are viewed unsigned only to share extensionPeriod with the row-name
    // functions.
    const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(name.data()), name.size());
    const auto period = extensionPeriod(bytes);
    if (!period) return other;
    return ofExtension(lowercased(name.substr(*period + 1)));
}

FileKind FileKind::ofExtension(std::string_view extension) {
    const auto& table = byExtension();
    const auto found = table.find(extension);
    return found == table.end() ? FileKind(other) : FileKind(found->second);
}

std::string FileKind::extensionOf(std::span<const std::uint8_t> name) {
    const auto period = extensionPeriod(name);
    if (!period) return {};
    const std::size_t length = name.size() - *period - 1;
    // Only extensions of 1 to 10 bytes are returned; "x.JPG" gives "jpg", and an 11-byte extension
    // gives an empty string.
    if (length == 0 || length >= 11) return {};
    std::string extension(length, '\0');
    for (std::size_t i = 0; i < length; ++i) extension[i] = static_cast<char>(asciiLower(name[*period + 1 + i]));
    // Bytes of 0x80 and above are copied as they are and may not form valid UTF-8, so they pass
    // through replacingInvalidUtf8 before leaving as a string.
    return replacingInvalidUtf8(extension);
}

FileKind FileKind::ofRowName(std::span<const std::uint8_t> name) {
    const auto period = extensionPeriod(name);
    if (!period) return other;
    const auto extension = name.subspan(*period + 1);
    std::array<char, 10> lowered;
    // The 10-byte buffer bounds the extensions that can match; longer ones are other without any
    // lookup.
    if (extension.empty() || extension.size() > lowered.size()) return other;
    for (std::size_t i = 0; i < extension.size(); ++i) {
        // Every listed extension is ASCII: one with any other byte is of no listed kind.
        if (extension[i] >= 0x80) return other;
        lowered[i] = static_cast<char>(asciiLower(extension[i]));
    }
    // Example: "IMG.JPEG" lowers to "jpeg" and finds images.
    return ofExtension(std::string_view(lowered.data(), extension.size()));
}

bool FileKind::hasExtension(std::span<const std::uint8_t> name, const std::vector<std::string>& candidates) {
    const auto period = extensionPeriod(name);
    if (!period) return false;
    const auto extension = name.subspan(*period + 1);
    // A non-ASCII extension is compared after foldedCase, and must then equal a candidate exactly.
    if (std::any_of(extension.begin(), extension.end(), [](std::uint8_t byte) { return byte >= 0x80; })) {
        const std::string folded = foldedCase({reinterpret_cast<const char*>(extension.data()), extension.size()});
        return std::find(candidates.begin(), candidates.end(), folded) != candidates.end();
    }
    for (const auto& candidate : candidates) {
        if (candidate.size() != extension.size()) continue;
        bool equal = true;
        for (std::size_t i = 0; i < extension.size() && equal; ++i) {
            // Only the name's side is lowered, so a candidate holding uppercase letters never
            // matches here.
            equal = asciiLower(extension[i]) == static_cast<std::uint8_t>(candidate[i]);
        }
        if (equal) return true;
    }
    return false;
}

}  // namespace korvane
