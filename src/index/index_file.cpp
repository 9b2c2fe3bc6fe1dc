// The saved index file: "XIVK", version 4, little-endian, fields packed without
// padding. Folders are renumbered breadth first so that every parent comes before its
// children; only live folders and the rows they refer to are written. Per-folder
// totals are not stored but recomputed on load.
//
// Strings are written as the bytes the index holds. Names on Linux need not be UTF-8,
// and a reloaded index must still name the items on disk, so nothing is re-encoded.
//
// The reader maps the file and trusts nothing in it: a name that would make a path
// leave its folder ("", ".", "..", or holding "/" or NUL) rejects the whole file, and
// the counts in the header size reservations only as far as the file could hold them.
// Sizes must be ones a real file system could hold, and their sums must fit in 64 bits,
// so that no total of a loaded index wraps around.

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>

#include <bit>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <system_error>

#include "index/byte_sum.h"
#include "index/disk_index.h"
#include "platform/data_folder.h"
#include "platform/file_descriptor.h"
#include "platform/path_normalize.h"

namespace korvane {
namespace {

constexpr char magic[4] = {'X', 'I', 'V', 'K'};
constexpr std::uint32_t version = 4;
constexpr std::uint64_t absentDateBits = 0x7FF8000000000000ULL;
constexpr char linksMagic[4] = {'X', 'L', 'N', 'K'};

static_assert(std::endian::native == std::endian::little, "the index file is written in native order");

class BinaryWriter {
public:
    explicit BinaryWriter(std::size_t expected) { bytes_.reserve(expected); }

    void raw(const void* data, std::size_t size) {
        const auto* from = static_cast<const char*>(data);
        bytes_.insert(bytes_.end(), from, from + size);
    }
    template <typename Number>
    void number(Number value) {
        raw(&value, sizeof value);
    }
    void string(std::string_view text) {
        if (text.size() > std::numeric_limits<std::uint32_t>::max()) tooLarge();
        number(static_cast<std::uint32_t>(text.size()));
        raw(text.data(), text.size());
    }
    void date(const std::optional<Date>& value) {
        number(value ? std::bit_cast<std::uint64_t>(value->secondsSinceReference) : absentDateBits);
    }
    void count(std::size_t value) {
        if (value > std::numeric_limits<std::uint32_t>::max()) tooLarge();
        number(static_cast<std::uint32_t>(value));
    }
    const std::string& bytes() const { return bytes_; }

    [[noreturn]] static void tooLarge() {
        throw std::filesystem::filesystem_error("index value too large for the file format",
                                                std::make_error_code(std::errc::value_too_large));
    }

private:
    std::string bytes_;
};

// The private cursor of the reader over the mapped bytes.
class BinaryReader {
public:
    BinaryReader(const char* data, std::size_t size) : data_(data), size_(size) {}

    std::size_t remaining() const { return size_ - position_; }

    template <typename Number>
    std::optional<Number> number() {
        if (remaining() < sizeof(Number)) return std::nullopt;
        Number value;
        std::memcpy(&value, data_ + position_, sizeof value);
        position_ += sizeof value;
        return value;
    }
    std::optional<std::string_view> raw(std::size_t length) {
        if (remaining() < length) return std::nullopt;
        std::string_view bytes(data_ + position_, length);
        position_ += length;
        return bytes;
    }
    std::optional<std::string_view> string() {
        const std::size_t start = position_;
        const auto length = number<std::uint32_t>();
        if (!length) return std::nullopt;
        if (remaining() < *length) {
            position_ = start;
            return std::nullopt;
        }
        std::string_view text(data_ + position_, *length);
        position_ += *length;
        return text;
    }
    std::optional<std::optional<Date>> date() {
        const auto bits = number<std::uint64_t>();
        if (!bits) return std::nullopt;
        const double seconds = std::bit_cast<double>(*bits);
        if (std::isnan(seconds)) return std::optional<Date>();
        return std::optional<Date>(Date::fromReference(seconds));
    }

private:
    const char* data_;
    std::size_t size_;
    std::size_t position_ = 0;
};

// A byte count that a real file system could hold, kept in a sum that must not pass the
// largest 64-bit value (every total of the index is at most the sum of all own bytes).
bool plausibleBytes(std::int64_t bytes, std::int64_t& sum) {
    return bytes >= 0 && bytes <= largestPlausibleBytes && !__builtin_add_overflow(sum, bytes, &sum);
}

// A name that cannot leave its folder when joined to it with "/".
bool safeName(std::string_view name) {
    return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos &&
           name.find('\0') == std::string_view::npos;
}

// The whole file, mapped read-only (or nothing when it cannot be read).
class MappedFile {
public:
    explicit MappedFile(const std::string& path) {
        // O_NONBLOCK: a pipe put where the file should be must not hang the reader.
        const FileDescriptor fd(::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC));
        struct stat about;
        if (!fd.isOpen() || ::fstat(fd.get(), &about) != 0 || !S_ISREG(about.st_mode) || about.st_size <= 0) return;
        void* mapped = ::mmap(nullptr, static_cast<std::size_t>(about.st_size), PROT_READ, MAP_PRIVATE, fd.get(), 0);
        if (mapped == MAP_FAILED) return;
        data_ = static_cast<const char*>(mapped);
        size_ = static_cast<std::size_t>(about.st_size);
        ::madvise(mapped, size_, MADV_SEQUENTIAL);
    }
    ~MappedFile() {
        if (data_ != nullptr) ::munmap(const_cast<char*>(data_), size_);
    }
    MappedFile(const MappedFile&) = delete;
    MappedFile& operator=(const MappedFile&) = delete;

    const char* data() const { return data_; }
    std::size_t size() const { return size_; }

private:
    const char* data_ = nullptr;
    std::size_t size_ = 0;
};

void writeWhole(const std::string& path, const std::string& bytes) {
    const std::filesystem::path target(path);
    const std::filesystem::path folder = target.parent_path();
    if (!folder.empty()) std::filesystem::create_directories(folder);
    if (const auto failure = writeFileAtomically(path, bytes)) {
        throw std::filesystem::filesystem_error(*failure, target, std::make_error_code(std::errc::io_error));
    }
}

std::shared_ptr<DiskIndex> readIndex(const std::string& path);

}  // namespace

void DiskIndex::save(const std::string& path) const {
    // Breadth-first file numbers; `order` lists in-memory folders by file number.
    std::vector<std::int32_t> order{0};
    std::vector<std::uint32_t> fileNumber(static_cast<std::size_t>(folders.slotCount()), 0);
    for (std::size_t next = 0; next < order.size(); ++next) {
        for (std::int32_t c = folders.firstChild[static_cast<std::size_t>(order[next])]; c != -1;
             c = folders.nextSibling[static_cast<std::size_t>(c)]) {
            fileNumber[static_cast<std::size_t>(c)] = static_cast<std::uint32_t>(order.size());
            order.push_back(c);
        }
    }

    const std::int64_t rows = fileCount();
    const std::int64_t heap = table->nameByteCount();
    BinaryWriter out(static_cast<std::size_t>(64 + rootPath.size() + folders.names.size() + order.size() * 20 +
                                              static_cast<std::uint64_t>(rows) * 28 +
                                              static_cast<std::uint64_t>(heap)));
    out.raw(magic, sizeof magic);
    out.number(version);
    out.string(rootPath);
    out.number(eventID);
    out.number(minFileSize);
    out.count(skipped.size());
    for (const std::string& skip : skipped) out.string(skip);
    out.number(static_cast<std::uint64_t>(rows));
    out.number(static_cast<std::uint64_t>(heap));

    out.count(order.size());
    for (const std::int32_t folder : order) {
        const auto f = static_cast<std::size_t>(folder);
        out.number(folder == 0 ? std::int32_t{-1}
                               : static_cast<std::int32_t>(fileNumber[static_cast<std::size_t>(folders.parent[f])]));
        out.string(folder == 0 ? std::string_view() : folders.name(folder));
        out.number(folders.own[f]);
    }

    std::size_t largeCount = 0;
    for (const std::int32_t folder : order) {
        if (const auto list = largeFiles.find(folder); list != largeFiles.end()) largeCount += list->second.size();
    }
    out.count(largeCount);
    for (const std::int32_t folder : order) {
        const auto list = largeFiles.find(folder);
        if (list == largeFiles.end()) continue;
        for (const IndexedFile& file : list->second) {
            out.number(static_cast<std::int32_t>(fileNumber[static_cast<std::size_t>(folder)]));
            const std::size_t slash = file.url.rfind('/');
            out.string(slash == std::string::npos ? std::string_view(file.url)
                                                  : std::string_view(file.url).substr(slash + 1));
            out.number(file.bytes);
            out.date(file.lastOpened);
            out.date(file.modified);
        }
    }

    table->read([&](FileTable::NameHeap names, FileTable::Records records) {
        for (const std::int32_t folder : order) {
            const auto f = static_cast<std::size_t>(folder);
            const auto count = static_cast<std::size_t>(folders.rowCount[f]);
            out.count(count);
            for (const FileTable::Record& record :
                 records.subspan(static_cast<std::size_t>(folders.rowStart[f]), count)) {
                out.string(FileTable::rawName(record, names));
                out.number(record.size);
                out.number(record.logical);
                out.number(static_cast<std::int32_t>(record.day));
            }
        }
    });

    // After the last row group, where readers that do not know it stop reading: the
    // multi-link files, so that updates after a load still count each of them once. A
    // tree without any adds nothing.
    std::size_t linked = 0;
    for (const auto& [identity, file] : linkedFiles) {
        if (!file.places.empty()) ++linked;
    }
    if (linked > 0) {
        out.raw(linksMagic, sizeof linksMagic);
        out.count(linked);
    }
    for (const auto& [identity, file] : linkedFiles) {
        if (file.places.empty()) continue;
        out.number(identity.device);
        out.number(identity.inode);
        out.number(file.allocated);
        out.number(file.length);
        out.number(file.linkCount);
        out.date(file.modified);
        out.date(file.accessed);
        out.count(file.places.size());
        for (const auto& place : file.places) {
            out.number(fileNumber[static_cast<std::size_t>(place.folder)]);
            out.string(place.name);
        }
    }

    writeWhole(path, out.bytes());
}

std::shared_ptr<DiskIndex> DiskIndex::load(const std::string& path) {
    try {
        return readIndex(path);
    } catch (const std::exception&) {
        // Storage limits or memory: a file that cannot be held is no index either.
        return nullptr;
    }
}

namespace {

std::optional<LinkedFiles> readLinks(BinaryReader& in, std::uint32_t folderCount) {
    const auto magicBytes = in.raw(sizeof linksMagic);
    if (!magicBytes || *magicBytes != std::string_view(linksMagic, sizeof linksMagic)) return std::nullopt;
    const auto count = in.number<std::uint32_t>();
    if (!count) return std::nullopt;
    LinkedFiles links;
    for (std::uint32_t i = 0; i < *count; ++i) {
        const auto device = in.number<std::uint64_t>();
        const auto inode = in.number<std::uint64_t>();
        const auto allocated = in.number<std::int64_t>();
        const auto length = in.number<std::int64_t>();
        const auto linkCount = in.number<std::uint32_t>();
        const auto modified = in.date();
        const auto accessed = in.date();
        const auto places = in.number<std::uint32_t>();
        if (!device || !inode || !allocated || !length || !linkCount || !modified || !accessed || !places) {
            return std::nullopt;
        }
        std::int64_t unused = 0;
        if (!plausibleBytes(*allocated, unused) || !plausibleBytes(*length, unused)) return std::nullopt;
        LinkedFile& file = links[HardLinks::Key{*device, *inode}];
        file.allocated = *allocated;
        file.length = *length;
        file.linkCount = *linkCount;
        file.modified = modified->value_or(Date::distantPast());
        file.accessed = *accessed;
        for (std::uint32_t p = 0; p < *places; ++p) {
            const auto folder = in.number<std::uint32_t>();
            const auto name = in.string();
            if (!folder || *folder >= folderCount || !name || !safeName(*name)) return std::nullopt;
            file.places.push_back({static_cast<std::int32_t>(*folder), std::string(*name)});
        }
    }
    return links;
}

std::shared_ptr<DiskIndex> readIndex(const std::string& path) {
    const MappedFile file(path);
    if (file.data() == nullptr || file.size() < sizeof magic || std::memcmp(file.data(), magic, sizeof magic) != 0) {
        return nullptr;
    }
    BinaryReader in(file.data() + sizeof magic, file.size() - sizeof magic);
    if (in.number<std::uint32_t>() != version) return nullptr;

    const auto root = in.string();
    const auto event = in.number<std::uint64_t>();
    const auto threshold = in.number<std::int64_t>();
    const auto skipCount = in.number<std::uint32_t>();
    if (!root || !event || !threshold || !skipCount) return nullptr;
    // A root that is not absolute would turn every path of the index into one relative to
    // wherever the reader happens to run.
    if (root->empty() || root->front() != '/' || root->find('\0') != std::string_view::npos) return nullptr;
    std::vector<std::string> skips;
    skips.reserve(std::min<std::size_t>(*skipCount, in.remaining() / 4));
    for (std::uint32_t i = 0; i < *skipCount; ++i) {
        const auto skip = in.string();
        if (!skip) return nullptr;
        skips.emplace_back(*skip);
    }
    const auto fileCount = in.number<std::uint64_t>();
    const auto nameBytes = in.number<std::uint64_t>();
    const auto folderCount = in.number<std::uint32_t>();
    if (!fileCount || !nameBytes || !folderCount) return nullptr;

    // Every folder record takes at least 16 bytes and every row at least 25, so no count
    // in a damaged header reserves more than the file could hold.
    FolderStore store(std::min<std::size_t>(*folderCount, in.remaining() / 16) + 1);
    std::int64_t ownSum = 0;
    for (std::uint32_t i = 0; i < *folderCount; ++i) {
        const auto parent = in.number<std::int32_t>();
        const auto name = in.string();
        const auto own = in.number<std::int64_t>();
        if (!parent || !name || !own || !plausibleBytes(*own, ownSum)) return nullptr;
        if (i == 0) {
            if (*parent >= 0) return nullptr;
            store.own[0] = *own;
            continue;
        }
        if (*parent < 0 || static_cast<std::uint32_t>(*parent) >= i || !safeName(*name)) return nullptr;
        const std::int32_t added = store.add(*name, *parent);
        store.own[static_cast<std::size_t>(added)] = *own;
    }

    // The absolute path of each folder that holds a large file, and of the folders above it.
    std::unordered_map<std::int32_t, std::string> bases{{0, std::string(*root)}};
    const auto base = [&](std::int32_t folder) -> const std::string& {
        std::vector<std::int32_t> way;
        for (std::int32_t f = folder; !bases.contains(f); f = store.parent[static_cast<std::size_t>(f)]) {
            way.push_back(f);
        }
        for (auto step = way.rbegin(); step != way.rend(); ++step) {
            bases.emplace(*step,
                          absolutePath(bases.at(store.parent[static_cast<std::size_t>(*step)]), store.name(*step)));
        }
        return bases.at(folder);
    };

    std::unordered_map<std::int32_t, std::vector<IndexedFile>> large;
    std::int64_t largeSum = 0;
    const auto largeCount = in.number<std::uint32_t>();
    if (!largeCount) return nullptr;
    for (std::uint32_t i = 0; i < *largeCount; ++i) {
        const auto folder = in.number<std::int32_t>();
        if (!folder || *folder < 0 || static_cast<std::uint32_t>(*folder) >= *folderCount) return nullptr;
        const auto name = in.string();
        const auto bytes = in.number<std::int64_t>();
        const auto lastOpened = in.date();
        const auto modified = in.date();
        if (!name || !bytes || !lastOpened || !modified || !safeName(*name) || !plausibleBytes(*bytes, largeSum)) {
            return nullptr;
        }
        large[*folder].push_back(IndexedFile{absolutePath(base(*folder), *name), *bytes, *lastOpened, *modified});
    }

    auto table = std::make_shared<FileTable>(std::min<std::uint64_t>(*fileCount, in.remaining() / 25),
                                             std::min<std::uint64_t>(*nameBytes, in.remaining()));
    std::int64_t sizeSum = 0, logicalSum = 0;
    const bool rowsRead = table->appendEach([&](const auto& add) {
        std::int64_t nextRow = 0;
        for (std::uint32_t i = 0; i < *folderCount; ++i) {
            const auto rowCount = in.number<std::uint32_t>();
            if (!rowCount) return false;
            for (std::uint32_t row = 0; row < *rowCount; ++row) {
                const auto name = in.string();
                if (!name || !safeName(*name)) return false;
                // Only the very last row of a file may be cut short inside its numbers.
                const std::int64_t size = in.number<std::int64_t>().value_or(0);
                const std::int64_t logical = in.number<std::int64_t>().value_or(0);
                const std::int32_t day = in.number<std::int32_t>().value_or(0);
                if (!plausibleBytes(size, sizeSum) || !plausibleBytes(logical, logicalSum)) return false;
                add(*name, size, logical, day);
            }
            const auto f = static_cast<std::size_t>(i);
            store.rowStart[f] = static_cast<std::int32_t>(nextRow);
            store.rowCount[f] = static_cast<std::int32_t>(*rowCount);
            nextRow += *rowCount;
        }
        return true;
    });
    if (!rowsRead) return nullptr;
    store.recomputeTotals();
    auto index = std::make_shared<DiskIndex>(std::string(*root), *event, *threshold, std::move(skips), std::move(store),
                                             std::move(large), std::move(table));
    // The multi-link files, when the file has them whole; without them the index is
    // still sound, only an update may then count such a file at a second link.
    if (auto links = readLinks(in, *folderCount)) index->linkedFiles = std::move(*links);
    return index;
}

}  // namespace

}  // namespace korvane
