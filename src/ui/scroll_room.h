#pragma once

// Room past the foot of a scrolling area while something drawn over it (the toast floating
// over a page) hides that foot. Without it the last row of a list, or the last control of
// a page, would sit under the cover for good: no scrolling could clear it, and a key would
// have to act on it unseen or never. With it the content scrolls on until its end stands
// clear above the cover.
//
// The room lasts as long as the cover is shown: the area may set its range anew meanwhile
// (rows added or gone, a resize) and keeps it; once the cover is hidden or gone, the area
// ends where its content does again.

class QAbstractScrollArea;
class QWidget;

namespace korvane::ScrollRoom {

// Lets the area's vertical scroll bar go `steps` further past the content's end than it
// goes now, for as long as `cover` is shown.
void grow(QAbstractScrollArea* area, QWidget* cover, int steps);

}  // namespace korvane::ScrollRoom
