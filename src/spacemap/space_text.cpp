/*
 * Builds the space map's one-line texts. Each hover overload shortens the path with a tilde, using
 * either the given home or PathDisplay's own, and passes it to itemHover. itemHover appends the
 * separator and the long byte text and, for a folder when asked, a second separator and "folder".
 * status puts the caller's grouped count first, then the noun chosen for the raw count, then the
 * map folder's size.
 */
#include "spacemap/space_text.h"

#include "cleanup/byte_format.h"
#include "cleanup/counted.h"
#include "cleanup/path_display.h"

namespace korvane::SpaceText {

namespace {

constexpr std::string_view separator = " \u2014 ";  // a space, an em dash, a space

std::string itemHover(std::string path, std::int64_t bytes, bool folderMark) {
    path += separator;
    path += ByteFormat::longText(bytes);
    if (folderMark) {
        path += separator;
        path += "folder";
    }
    return path;
}

std::string segmentHover(const PartitionSegment& segment, std::string tildePath) {
    // The remainder prefix goes in front of the tilde path, and segments always pass false for the
    // folder mark, so a segment's text never ends in "folder".
    if (segment.isRemainder) tildePath = "Smaller items in " + tildePath;
    return itemHover(std::move(tildePath), segment.bytes, false);
}

}  // namespace

std::string hover(const FolderSize& item, bool markFolders, const std::string& home) {
    return itemHover(PathDisplay::tilde(item.url, home), item.bytes, markFolders && item.isFolder);
}

std::string hover(const FolderSize& item, bool markFolders) {
    return itemHover(PathDisplay::tilde(item.url), item.bytes, markFolders && item.isFolder);
}

std::string hover(const PartitionSegment& segment, const std::string& home) {
    return segmentHover(segment, PathDisplay::tilde(segment.url, home));
}

std::string hover(const PartitionSegment& segment) {
    return segmentHover(segment, PathDisplay::tilde(segment.url));
}

std::string status(std::size_t count, std::string_view countText, std::int64_t mapSize) {
    std::string text(countText);
    text += ' ' + countedNoun(static_cast<std::int64_t>(count), "item") + ", ";
    text += ByteFormat::longText(mapSize);
    return text;
}

}  // namespace korvane::SpaceText
