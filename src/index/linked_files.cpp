#include "index/linked_files.h"

namespace korvane {

void LinkedFile::update(const LinkSighting& sighting) {
    allocated = sighting.allocated;
    length = sighting.length;
    modified = sighting.modified;
    accessed = sighting.accessed;
    linkCount = sighting.linkCount;
}

}  // namespace korvane
