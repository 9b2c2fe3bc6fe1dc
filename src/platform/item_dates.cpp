/*
 * Reads an item's access, modification and birth times with one statx call that neither follows a
 * final link nor triggers an automount; lastUsed is the access time of that same read.
 */
#include "platform/item_dates.h"

#include <fcntl.h>
#include <sys/stat.h>

namespace korvane {

namespace {

Date dateOf(const struct statx_timestamp& stamp) {
    return Date::fromTimespec(stamp.tv_sec, stamp.tv_nsec);
}

}  // namespace

std::optional<ItemDates> readItemDates(const std::string& path) {
    struct statx info {};
    if (::statx(AT_FDCWD, path.c_str(), AT_SYMLINK_NOFOLLOW | AT_NO_AUTOMOUNT, STATX_ATIME | STATX_MTIME | STATX_BTIME,
                &info) != 0) {
        return std::nullopt;
    }
    ItemDates dates;
    // A date whose bit is absent from stx_mask stays empty instead of holding a zero time.
    if ((info.stx_mask & STATX_ATIME) != 0) dates.accessed = dateOf(info.stx_atime);
    if ((info.stx_mask & STATX_MTIME) != 0) dates.modified = dateOf(info.stx_mtime);
    if ((info.stx_mask & STATX_BTIME) != 0) dates.born = dateOf(info.stx_btime);
    return dates;
}

std::optional<Date> lastUsed(const std::string& path) {
    const auto dates = readItemDates(path);
    return dates ? dates->accessed : std::nullopt;
}

}  // namespace korvane
