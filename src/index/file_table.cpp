/*
 * Implements the append-only file table: every append writes fixed-width Records whose nameStart
 * and nameLength point into one shared byte heap, with names cut to maxNameLength bytes, and every
 * member that touches the arrays takes the table lock. The static helpers work on a Record plus
 * the heap span that read() hands out: rawName, name and entry rebuild a row, while contains and
 * containsAscii test a needle against its name. appendBatch first fixes where every batch's rows
 * and names go and only then copies them, spread over threads when large.
 */
#include "index/file_table.h"

#include <algorithm>
#include <cstring>
#include <limits>
#include <stdexcept>

#include "platform/concurrent_loop.h"
#include "platform/utf8_text.h"

namespace korvane {
namespace {

// Row numbers are handed out as int32 bounds in Rows, so the table stops at the largest int32.
constexpr std::size_t maxRows = static_cast<std::size_t>(std::numeric_limits<std::int32_t>::max());

// The substring test with the name's ASCII capitals folded, byte by byte.
inline bool asciiSubstring(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> needle) {
    // An empty needle matches every name, the empty name included.
    if (needle.empty()) return true;
    // Only the first maxNameLength bytes are searched, the same cap that appends apply.
    const std::span<const std::uint8_t> searched = bytes.first(std::min(bytes.size(), FileTable::maxNameLength));
    if (needle.size() > searched.size()) return false;
    for (std::size_t start = 0; start + needle.size() <= searched.size(); ++start) {
        std::size_t k = 0;
        for (; k < needle.size(); ++k) {
            std::uint8_t byte = searched[start + k];
            // Only the name is folded; the needle is compared as given, so a capital letter in the
            // needle never matches anything: name "README" matches needle "read" at start 0, but
            // never needle "READ".
            if (byte >= 'A' && byte <= 'Z') byte |= 0x20;
            if (byte != needle[k]) break;
        }
        if (k == needle.size()) return true;
    }
    return false;
}

// Whether no byte has its top bit set, eight bytes at a time.
bool asciiOnly(std::span<const std::uint8_t> bytes) {
    // OR-ing every byte into one word leaves a 0x80 bit set in some lane exactly when some byte
    // had its top bit set.
    std::uint64_t seen = 0;
    std::size_t at = 0;
    for (; at + 8 <= bytes.size(); at += 8) {
        std::uint64_t word;
        // memcpy reads the eight bytes without needing them to be aligned for a uint64.
        std::memcpy(&word, bytes.data() + at, 8);
        seen |= word;
    }
    for (; at < bytes.size(); ++at) seen |= bytes[at];
    // The trailing loop ORs single bytes into the low lane, which the mask also checks; "café" in
    // UTF-8 holds 0xC3, so the answer is false.
    return (seen & 0x8080808080808080ULL) == 0;
}

}  // namespace

// Days beyond int16 stick to the ends: 40000 is stored as 32767 and -40000 as -32768.
std::int16_t FileTable::storedDay(std::int64_t day) {
    return static_cast<std::int16_t>(std::clamp<std::int64_t>(day, std::numeric_limits<std::int16_t>::min(),
                                                              std::numeric_limits<std::int16_t>::max()));
}

// Only reserves room; the table starts with no rows.
FileTable::FileTable(std::size_t reservingFiles, std::size_t nameBytes) {
    records_.reserve(reservingFiles);
    names_.reserve(nameBytes);
}

std::int64_t FileTable::rowCount() const {
    std::lock_guard guard(lock_);
    return static_cast<std::int64_t>(records_.size());
}

std::int64_t FileTable::nameByteCount() const {
    std::lock_guard guard(lock_);
    return static_cast<std::int64_t>(names_.size());
}

std::int64_t FileTable::memoryBytes() const {
    std::lock_guard guard(lock_);
    return static_cast<std::int64_t>(records_.residentBytes() + names_.residentBytes());
}

void FileTable::shrinkToFit() {
    std::lock_guard guard(lock_);
    records_.shrinkToFit();
    names_.shrinkToFit();
}

void FileTable::appendLocked(std::string_view name, std::int64_t size, std::int64_t logical, std::int32_t day) {
    // Both limits are checked before anything is written, so a throw leaves this row out entirely;
    // the heap check keeps nameStart, the heap's current size, within uint32.
    if (records_.size() >= maxRows) throw std::length_error("file table is full");
    if (names_.size() > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("file name heap is full");
    // Cutting to 65535 bytes keeps the length within the record's uint16.
    const std::string_view bytes = name.substr(0, maxNameLength);
    records_.push_back(Record{static_cast<std::uint32_t>(names_.size()), static_cast<std::uint16_t>(bytes.size()),
                              storedDay(day), size, logical});
    names_.append(reinterpret_cast<const std::uint8_t*>(bytes.data()), bytes.size());
}

FileTable::Rows FileTable::append(const std::vector<FileEntry>& entries) {
    std::lock_guard guard(lock_);
    // Rows appended before a throw from appendLocked stay in the table.
    const auto lower = static_cast<std::int32_t>(records_.size());
    for (const FileEntry& entry : entries) appendLocked(entry.name, entry.size, entry.logical, entry.modifiedDay);
    return Rows{lower, static_cast<std::int32_t>(records_.size())};
}

std::vector<FileTable::Rows> FileTable::appendBatch(const std::vector<const std::vector<FileEntry>*>& batches) {
    std::lock_guard guard(lock_);
    // First the place of every batch's records and names, then the copying, which touches
    // every name once and is worth spreading over threads.
    std::vector<Rows> rows(batches.size());
    std::vector<std::size_t> nameOffsets(batches.size());
    // Running ends start at the current sizes: with 10 rows held, batches of 3 and 0 entries get
    // rows {10,13} and {13,13}.
    std::size_t recordEnd = records_.size(), nameEnd = names_.size();
    for (std::size_t b = 0; b < batches.size(); ++b) {
        rows[b].lower = static_cast<std::int32_t>(recordEnd);
        nameOffsets[b] = nameEnd;
        for (const FileEntry& entry : *batches[b]) nameEnd += std::min(entry.name.size(), maxNameLength);
        recordEnd += batches[b]->size();
        // Checked per batch and before any resize, so a throw leaves the table as it was.
        if (recordEnd > maxRows) throw std::length_error("file table is full");
        rows[b].upper = static_cast<std::int32_t>(recordEnd);
    }
    // Names must start below 2^32; refusing a heap that would end beyond it is the
    // simple, safe side of that limit.
    if (nameEnd > std::numeric_limits<std::uint32_t>::max()) throw std::length_error("file name heap is full");
    // Sizing both arrays up front gives every batch its own disjoint stretch of rows and name
    // bytes, so parallel copies never write the same place.
    records_.resize(recordEnd);
    names_.resize(nameEnd);

    // Batch b writes rows from rows[b].lower and name bytes from nameOffsets[b], the places fixed
    // above.
    const auto copy = [&](std::size_t b) {
        std::size_t row = static_cast<std::size_t>(rows[b].lower);
        std::size_t name = nameOffsets[b];
        for (const FileEntry& entry : *batches[b]) {
            const std::size_t length = std::min(entry.name.size(), maxNameLength);
            records_[row++] = Record{static_cast<std::uint32_t>(name), static_cast<std::uint16_t>(length),
                                     storedDay(entry.modifiedDay), entry.size, entry.logical};
            std::memcpy(names_.data() + name, entry.name.data(), length);
            name += length;
        }
    };
    // added counts the new rows of all batches together; below 100,000 the copy stays on this
    // thread.
    const std::size_t added = rows.empty() ? 0 : recordEnd - static_cast<std::size_t>(rows.front().lower);
    if (added >= 100'000) {
        concurrentPerform(batches.size(), copy);
    } else {
        for (std::size_t b = 0; b < batches.size(); ++b) copy(b);
    }
    return rows;
}

void FileTable::appendRaw(std::string_view name, std::int64_t size, std::int64_t logical, std::int32_t day) {
    std::lock_guard guard(lock_);
    appendLocked(name, size, logical, day);
}

// The view points into the heap span, so it lasts only as long as that span does.
std::string_view FileTable::rawName(const Record& record, NameHeap names) {
    return {reinterpret_cast<const char*>(names.data()) + record.nameStart, record.nameLength};
}

std::string FileTable::name(const Record& record, NameHeap names) {
    return replacingInvalidUtf8(rawName(record, names));
}

FileEntry FileTable::entry(const Record& record, NameHeap names) {
    return FileEntry{name(record, names), record.size, record.logical, record.day};
}

bool FileTable::contains(const Record& record, NameHeap names, std::span<const std::uint8_t> needle) {
    return contains(names.subspan(record.nameStart, record.nameLength), needle);
}

bool FileTable::contains(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> needle) {
    // The same 65535-byte cap as asciiSubstring, so both steps see the same bytes.
    const std::span<const std::uint8_t> searched = bytes.first(std::min(bytes.size(), maxNameLength));
    // A match byte for byte is a match of the folded name too, since every character of a
    // folded needle folds to itself; beyond ASCII, only the folded name can say no.
    if (asciiSubstring(searched, needle)) return true;
    if (asciiOnly(searched)) return false;
    // One buffer per thread, cleared before use, spares an allocation per row and keeps concurrent
    // scans from sharing it.
    thread_local std::string folded;
    folded.clear();
    appendFoldedCase(folded, {reinterpret_cast<const char*>(searched.data()), searched.size()});
    return folded.find(std::string_view(reinterpret_cast<const char*>(needle.data()), needle.size())) !=
           std::string::npos;
}

bool FileTable::containsAscii(const Record& record, NameHeap names, std::span<const std::uint8_t> needle) {
    // No folded-name step here: a name with bytes beyond ASCII is compared byte by byte only.
    return asciiSubstring(names.subspan(record.nameStart, record.nameLength), needle);
}

bool FileTable::containsAscii(std::span<const std::uint8_t> bytes, std::span<const std::uint8_t> needle) {
    return asciiSubstring(bytes, needle);
}

bool FileTable::asciiNames(Records rows, NameHeap names) {
    // A folder without rows counts as ASCII.
    if (rows.empty()) return true;
    // A folder's rows are appended together, so their names lie in one stretch of the
    // heap, in row order; the stretch from the first name to the end of the last holds them.
    const std::size_t start = rows.front().nameStart;
    // With a first nameStart of 100 and a last nameStart of 140 and length 5, the stretch checked
    // is bytes 100 to 144.
    const std::size_t end = std::size_t{rows.back().nameStart} + rows.back().nameLength;
    return end < start || asciiOnly(names.subspan(start, end - start));
}

}  // namespace korvane
