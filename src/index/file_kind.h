#pragma once

// Sorts every file into one of nine kinds for the kind totals, the Find filter and the
// colours of the space map. Where a file lies outranks what it is called: anything
// inside an app bundle, a developer tool folder or a cache/log folder takes that
// folder's kind whatever its extension; only elsewhere does the extension decide.
//
// The row-level helpers work on raw name bytes because they run once per file row
// inside a scan of the whole file table, under its lock.

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

class FileKind {
public:
    // Declaration order is the order of allCases().
    enum Value : std::uint8_t { developer, images, video, audio, documents, archives, apps, cachesLogs, other };

    constexpr FileKind(Value value) : value_(value) {}  // NOLINT: a kind is its value
    constexpr operator Value() const { return value_; }

    // The display name, which is also the stored form ("Developer files", "Images", ...).
    std::string_view rawValue() const;
    // Exactly one of the nine display names, byte for byte; none for anything else.
    static std::optional<FileKind> fromRawValue(std::string_view raw);
    static const std::array<FileKind, 9>& allCases();

    // The folder context (apps, developer or cachesLogs) that a path's components imply.
    static std::optional<FileKind> context(std::string_view path);
    // apps > developer > cachesLogs > none.
    static std::optional<FileKind> stronger(std::optional<FileKind> a, std::optional<FileKind> b);
    static FileKind of(std::string_view name, std::optional<FileKind> context);
    // Looks a lowercase extension (without the period) up unchanged.
    static FileKind ofExtension(std::string_view extension);

    // The lowercase extension of a file row's name bytes: empty when the name has no
    // period after its first byte, ends with a period, or the extension has 11 bytes or more.
    static std::string extensionOf(std::span<const std::uint8_t> name);
    // The kind the row's extension gives: ofExtension(extensionOf(name)) without building
    // the extension as text.
    static FileKind ofRowName(std::span<const std::uint8_t> name);
    // Whether the row's extension is one of the candidates (no length limit here), letter
    // case aside in any script; the candidates are given in folded form (foldedCase).
    static bool hasExtension(std::span<const std::uint8_t> name, const std::vector<std::string>& candidates);

private:
    Value value_;
};

}  // namespace korvane

template <>
struct std::hash<korvane::FileKind> {
    std::size_t operator()(korvane::FileKind kind) const noexcept {
        return std::hash<int>{}(static_cast<int>(static_cast<korvane::FileKind::Value>(kind)));
    }
};
