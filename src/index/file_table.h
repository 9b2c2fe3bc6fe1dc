#pragma once

// One fixed-width row per file of an index, all names in one byte heap. Shared by the
// indexes that updates make from one another: rows are only appended, never changed, so
// an older index's rows stay valid while a newer one appends. Every operation holds the
// table's lock; `read` hands out views that are valid only inside its callback.

#include <cstdint>
#include <mutex>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "index/file_entry.h"
#include "index/mapped_array.h"

namespace korvane {

class FileTable {
public:
    static constexpr std::size_t maxNameLength = 65535;

    struct Record {
        std::uint32_t nameStart = 0;
        std::uint16_t nameLength = 0;
        std::int16_t day = 0;   // modification day, clamped to 16 bits
        std::int64_t size = 0;  // counted bytes
        std::int64_t logical = 0;
    };

    // Half-open range of row numbers.
    struct Rows {
        std::int32_t lower = 0;
        std::int32_t upper = 0;
    };

    using NameHeap = std::span<const std::uint8_t>;
    using Records = std::span<const Record>;

    explicit FileTable(std::size_t reservingFiles = 0, std::size_t nameBytes = 0);

    std::int64_t rowCount() const;
    std::int64_t nameByteCount() const;

    // Throws std::length_error rather than pass 2^31 - 1 rows or a 32-bit heap offset.
    Rows append(const std::vector<FileEntry>& entries);
    void appendRaw(std::string_view name, std::int64_t size, std::int64_t logical, std::int32_t day);
    // Runs `body(add)` under the lock, where add(name, size, logical, day) appends one row
    // as appendRaw does: many single rows for one lock. `body` must not call the table again.
    template <typename Body>
    decltype(auto) appendEach(Body&& body) {
        std::lock_guard guard(lock_);
        return std::forward<Body>(body)([this](std::string_view name, std::int64_t size, std::int64_t logical,
                                               std::int32_t day) { appendLocked(name, size, logical, day); });
    }
    // Appends several arrays as one operation, giving the same rows as one `append` per
    // array in order; large batches are copied in by several threads.
    std::vector<Rows> appendBatch(const std::vector<const std::vector<FileEntry>*>& batches);

    // Runs `body(names, records)` under the lock; it must not call the table again.
    template <typename Body>
    decltype(auto) read(Body&& body) const {
        std::lock_guard guard(lock_);
        return std::forward<Body>(body)(NameHeap(names_.data(), names_.size()),
                                        Records(records_.data(), records_.size()));
    }

    // A modification day as a row stores it: clamped to 16 bits.
    static std::int16_t storedDay(std::int64_t day);
    // The name decoded as UTF-8, invalid sequences replaced by U+FFFD.
    static std::string name(const Record& record, NameHeap names);
    // The name bytes as stored.
    static std::string_view rawName(const Record& record, NameHeap names);
    static FileEntry entry(const Record& record, NameHeap names);
    // Substring test without regard to letter case in any script: the name is compared in
    // its folded form (foldedCase), the needle as given; callers pass a folded needle.
    static bool contains(const Record& record, NameHeap names, std::span<const std::uint8_t> needle);
    static bool contains(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> needle);
    // The same test for a name of ASCII alone, byte by byte with ASCII capitals folded.
    static bool containsAscii(const Record& record, NameHeap names, std::span<const std::uint8_t> needle);
    static bool containsAscii(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> needle);
    // Whether the names of one folder's rows are all ASCII alone (so containsAscii serves).
    static bool asciiNames(Records rows, NameHeap names);

    // Bytes of memory held by the two arrays.
    std::int64_t memoryBytes() const;
    // Gives back the room reserved beyond the rows and names held.
    void shrinkToFit();

private:
    void appendLocked(std::string_view name, std::int64_t size, std::int64_t logical, std::int32_t day);

    mutable std::mutex lock_;
    MappedArray<std::uint8_t> names_;
    MappedArray<Record> records_;
};

static_assert(sizeof(FileTable::Record) == 24);

}  // namespace korvane
