/*
 * Finds where a file's byte 0 lies on its device by asking the FIEMAP ioctl for the single extent
 * covering it, and gives nothing when that extent has no fixed place of its own.
 */
#include "platform/physical_offset.h"

#include <fcntl.h>
#include <linux/fiemap.h>
#include <linux/fs.h>
#include <sys/ioctl.h>

#include <cstring>

#include "platform/file_descriptor.h"

namespace korvane {

std::optional<std::int64_t> physicalOffset(const std::string& path) {
    // Non-blocking and without O_NOCTTY's terminal takeover, so opening a FIFO or device node
    // cannot hang or change the controlling terminal.
    const FileDescriptor file(openAnyLength(path, O_RDONLY | O_NOCTTY | O_NONBLOCK));
    if (!file.isOpen()) return std::nullopt;

    // The request and room for exactly one extent, the one holding byte 0.
    alignas(struct fiemap) unsigned char storage[sizeof(struct fiemap) + sizeof(struct fiemap_extent)];
    std::memset(storage, 0, sizeof storage);
    auto* request = reinterpret_cast<struct fiemap*>(storage);
    request->fm_start = 0;
    request->fm_length = 1;
    request->fm_flags = FIEMAP_FLAG_SYNC;  // delayed allocations get their real place first
    request->fm_extent_count = 1;
    // No mapped extent means offset 0 is a hole or the file is empty.
    if (::ioctl(file.get(), FS_IOC_FIEMAP, request) != 0 || request->fm_mapped_extents < 1) return std::nullopt;

    const struct fiemap_extent& first = request->fm_extents[0];
    constexpr unsigned unplaced = FIEMAP_EXTENT_UNKNOWN | FIEMAP_EXTENT_DELALLOC | FIEMAP_EXTENT_DATA_INLINE |
                                  FIEMAP_EXTENT_ENCODED | FIEMAP_EXTENT_NOT_ALIGNED | FIEMAP_EXTENT_DATA_TAIL;
    // A nonzero logical start means the extent found begins after byte 0, so byte 0 itself is a
    // hole.
    if ((first.fe_flags & unplaced) != 0 || first.fe_logical != 0) return std::nullopt;
    return static_cast<std::int64_t>(first.fe_physical);
}

}  // namespace korvane
