#pragma once

// The folder tree of an index as parallel arrays indexed by a 32-bit folder number, with
// every folder name in one byte heap: no object per folder. A value type: an update
// copies the store of the old index and changes the copy while the old one stays
// intact. Not locked; it changes only while its index is being made.
//
// Child lists are chains (firstChild, nextSibling) with the newest child first. Removed
// slots go on `free` and are reused last-in first-out; their old names stay in the heap.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvane {

struct FolderStore {
    static constexpr std::size_t maxNameLength = 65535;

    std::vector<std::uint8_t> names;
    std::vector<std::uint32_t> nameStart;
    std::vector<std::uint16_t> nameLength;
    std::vector<std::int32_t> parent;
    std::vector<std::int32_t> firstChild;
    std::vector<std::int32_t> nextSibling;
    std::vector<std::int64_t> own;
    std::vector<std::int64_t> total;
    std::vector<std::int32_t> rowStart;
    std::vector<std::int32_t> rowCount;
    std::vector<bool> alive;
    std::vector<std::int32_t> free;

    // Room for `folders` slots in every per-folder array; holds the root as folder 0.
    explicit FolderStore(std::size_t folders = 1);

    std::int32_t slotCount() const { return static_cast<std::int32_t>(parent.size()); }

    // The name is kept as raw bytes, cut to 65,535. Throws std::length_error rather than
    // pass 2^31 - 1 slots or a 32-bit heap offset.
    std::int32_t add(std::string_view name, std::int32_t parentFolder);

    // The stored name bytes (raw; not necessarily UTF-8).
    std::string_view name(std::int32_t folder) const;
    std::vector<std::int32_t> children(std::int32_t folder) const;
    // Byte-for-byte equal name: no case folding, no Unicode normalisation.
    std::optional<std::int32_t> child(std::int32_t folder, std::string_view named) const;
    // Removes the folder and everything below it; the root and removed folders are ignored.
    void remove(std::int32_t folder);
    // The folder, then every folder below it, pre-order.
    std::vector<std::int32_t> subtree(std::int32_t folder) const;
    void recomputeTotals();
};

}  // namespace korvane
