#pragma once

// The colours every space-map chart paints with, as QColor: a folder takes the stable
// hue of its name (deepened by depth), a file the plain file colour, a "smaller items"
// remainder light grey, an item of unknown kind mid grey, and the age map the colour of
// the item's newest change. A kind's own colour is the Explorer's (fileKindColor), so the
// Overview's storage bar and the space map always agree.

#include <QColor>
#include <QPainter>
#include <QRectF>

#include <optional>
#include <string>

#include "index/file_kind.h"
#include "platform/date.h"

namespace korvane::ChartColors {

// A folder: the hue of its name at `depth`; anything else: the file colour.
QColor item(const std::string& name, bool isFolder, int depth);
// An item colour by kind, grey when the kind is not (yet) known.
QColor kindOrUnknown(const std::optional<FileKind>& kind);
// The age map's colour of a newest change (grey without one).
QColor age(const std::optional<Date>& newestChange, Date now);
// The "smaller items" remainder of the sunburst and the flame chart.
QColor remainder();

// The panel a legend sits on over a chart: the card surface, nearly opaque, with a
// hairline edge.
void paintLegendPanel(QPainter& painter, const QRectF& area, double cornerRadius, const QPalette& palette);

}  // namespace korvane::ChartColors
