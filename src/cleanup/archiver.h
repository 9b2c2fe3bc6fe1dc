#pragma once

// Frees space on the home drive without losing anything: each chosen item is copied
// to a folder on another drive, the copy is checked byte for byte, and only then does
// the original go to the Trash. Copies keep their place relative to the home folder
// inside a dated folder, so an archive reads like a partial copy of the home folder:
//
//     <destination>/Korvane Archive/2024-05-03/Movies/2019/trip.mov

#include <cstdint>
#include <string>
#include <vector>

#include "cleanup/trash.h"
#include "platform/date.h"
#include "platform/xdg.h"

namespace korvane {

struct ArchiveResult {
    std::int64_t freed = 0;             // bytes of the originals moved to the Trash
    std::vector<std::string> archived;  // each copy's path inside the archive, in item order
    std::vector<std::string> errors;    // one message per item that was not archived
};

namespace Archiver {

// Never throws; every failure is one message in `errors` and the other items go on.
// The destination must be on another file system than each item and not inside it.
ArchiveResult archive(const std::vector<std::string>& items, const std::string& destination,
                      const std::string& home = currentHome(), Date date = Date::now(),
                      const TrashOperation& trash = TrashUndo::moveToTrash);

// The bytes of a file, or of every regular file below a folder: logical lengths, not
// blocks; links and folders add nothing.
std::int64_t logicalSize(const std::string& path);

// The day folder's name: "yyyy-MM-dd" in the local time zone.
std::string dayFolderName(Date date);

}  // namespace Archiver

}  // namespace korvane
