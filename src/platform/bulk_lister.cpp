#include "platform/bulk_lister.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <memory>

#include "platform/file_descriptor.h"
#include "platform/long_path.h"
#include "platform/pseudo_filesystems.h"

namespace korvane {
namespace {

constexpr std::size_t listingBufferSize = 256 * 1024;
constexpr unsigned statxMask =
    STATX_TYPE | STATX_MODE | STATX_NLINK | STATX_INO | STATX_SIZE | STATX_BLOCKS | STATX_MTIME | STATX_ATIME;

// The kernel's getdents64 record: inode (8 bytes), offset (8), record length (2),
// type (1), then the name with its terminating zero. glibc declares no wrapper.
constexpr std::size_t direntInode = 0;
constexpr std::size_t direntLength = 16;
constexpr std::size_t direntType = 18;
constexpr std::size_t direntName = 19;

Date dateOf(const struct statx_timestamp& stamp) {
    return Date::fromTimespec(stamp.tv_sec, stamp.tv_nsec);
}

BulkEntry::Kind kindOfMode(unsigned mode) {
    if (S_ISREG(mode)) return BulkEntry::Kind::file;
    if (S_ISDIR(mode)) return BulkEntry::Kind::folder;
    return BulkEntry::Kind::other;
}

// Fills what statx returned; a field it did not return keeps its default.
void fill(BulkEntry& entry, const struct statx& about) {
    if (about.stx_mask & STATX_TYPE) entry.kind = kindOfMode(about.stx_mode);
    if (entry.kind != BulkEntry::Kind::file) return;  // only regular files carry sizes
    if (about.stx_mask & STATX_BLOCKS) entry.allocated = static_cast<std::int64_t>(about.stx_blocks) * 512;
    if (about.stx_mask & STATX_SIZE) entry.length = static_cast<std::int64_t>(about.stx_size);
    if (about.stx_mask & STATX_MTIME) entry.modified = dateOf(about.stx_mtime);
    if (about.stx_mask & STATX_ATIME) entry.accessed = dateOf(about.stx_atime);
    if (about.stx_mask & STATX_NLINK) entry.linkCount = about.stx_nlink;
    if (about.stx_mask & STATX_INO) entry.inode = about.stx_ino;
    entry.device = makedev(about.stx_dev_major, about.stx_dev_minor);
}

bool statxAt(int folder, const char* name, struct statx& about) {
    return ::statx(folder, name, AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, statxMask, &about) == 0;
}

// One buffer per thread, reused for every folder that thread lists: a fresh 256 KiB
// allocation per folder would cost a mapping and its page faults each time.
char* listingBuffer() {
    thread_local std::unique_ptr<char[]> buffer(new char[listingBufferSize]);
    return buffer.get();
}

// The entries of an opened folder; the descriptor stays open.
std::optional<std::vector<BulkEntry>> listOpened(int descriptor) {
    if (descriptor < 0 || isPseudoFileSystem(descriptor)) return std::nullopt;
    char* buffer = listingBuffer();
    std::vector<BulkEntry> entries;
    for (;;) {
        const long got = ::syscall(SYS_getdents64, descriptor, buffer, listingBufferSize);
        if (got == 0) break;
        if (got < 0) {
            // Nothing gathered yet means the folder could not be read at all.
            if (entries.empty()) return std::nullopt;
            break;
        }
        // Room for this read's records at once: growing record by record would copy the
        // entries gathered so far several times over.
        std::size_t records = 0;
        for (long offset = 0; offset < got; ++records) {
            std::uint16_t length;
            std::memcpy(&length, buffer + offset + direntLength, sizeof length);
            offset += length;
        }
        entries.reserve(entries.size() + records);
        for (long offset = 0; offset < got;) {
            const char* record = buffer + offset;
            std::uint16_t length;
            std::memcpy(&length, record + direntLength, sizeof length);
            offset += length;
            const char* name = record + direntName;
            if (name[0] == '.' && (name[1] == '\0' || (name[1] == '.' && name[2] == '\0'))) continue;

            BulkEntry entry;
            entry.name = name;
            std::memcpy(&entry.inode, record + direntInode, sizeof entry.inode);
            switch (static_cast<unsigned char>(record[direntType])) {
                case DT_DIR:
                    entry.kind = BulkEntry::Kind::folder;
                    break;
                case DT_REG:
                case DT_UNKNOWN: {
                    struct statx about;
                    if (!statxAt(descriptor, name, about)) continue;  // vanished meanwhile
                    fill(entry, about);
                    break;
                }
                default:
                    entry.kind = BulkEntry::Kind::other;
                    break;
            }
            entries.push_back(std::move(entry));
        }
    }
    return entries;
}

}  // namespace

namespace BulkLister {

std::optional<std::vector<BulkEntry>> list(const std::string& folder) {
    // O_NOFOLLOW: a folder swapped for a symbolic link after its parent was listed is
    // not followed out of the tree.
    const FileDescriptor fd(openAnyLength(folder, O_RDONLY | O_DIRECTORY | O_NOFOLLOW));
    return listOpened(fd.get());
}

std::optional<std::vector<BulkEntry>> listWithoutLinks(const std::string& folder) {
    const FileDescriptor fd(openAnyLength(folder, O_RDONLY | O_DIRECTORY, LinksOnTheWay::refused));
    return listOpened(fd.get());
}

std::optional<BulkEntry> file(const std::string& path) {
    struct statx about;
    if (!statxAnyLength(path, statxMask, about)) return std::nullopt;
    BulkEntry entry;
    const std::size_t slash = path.find_last_of('/');
    entry.name = slash == std::string::npos ? path : path.substr(slash + 1);
    fill(entry, about);
    if (entry.kind != BulkEntry::Kind::file) {
        // Folders and other items still tell which item they are.
        entry.inode = about.stx_ino;
        entry.device = makedev(about.stx_dev_major, about.stx_dev_minor);
        entry.linkCount = about.stx_nlink;
        entry.modified = dateOf(about.stx_mtime);
        entry.accessed = dateOf(about.stx_atime);
    }
    return entry;
}

std::optional<std::int64_t> privateSize(const std::string& path) {
    struct statx about;
    if (!statxAnyLength(path, statxMask, about) || !(about.stx_mask & STATX_BLOCKS)) return std::nullopt;
    return static_cast<std::int64_t>(about.stx_blocks) * 512;
}

}  // namespace BulkLister

}  // namespace korvane
