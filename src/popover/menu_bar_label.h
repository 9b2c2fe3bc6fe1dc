#pragma once

// The tray icon's picture. A tray icon is a small square (about 22 pixels under both
// StatusNotifierItem and XEmbed), so the label's free-space figure is drawn in at most
// two short lines ("120" over "GB") on a rounded badge in the disk level's colour: the
// accent colour while space is fine, the warning and danger colours when it runs low.
// The badge keeps the figure readable on light and dark panels alike. Everything else the
// label says (the reclaimable space, CPU, memory, network) is in the tool tip, which is
// MenuBarText's whole text.

#include <QIcon>
#include <QImage>
#include <QStringList>

#include "popover/menu_bar_text.h"

namespace korvane {

namespace MenuBarLabel {
// The figure's lines: the number and the unit of the free space, or "–" alone.
QStringList lines(const MenuBarFigures& figures);
// The badge colour of a level.
QColor badgeColour(DiskLevel level);
// The picture at `side` device-independent pixels and the given scale.
QImage image(const MenuBarFigures& figures, int side, qreal devicePixelRatio = 1.0);
// Pictures for every size a tray may ask for, plus `side` at `devicePixelRatio`.
QIcon icon(const MenuBarFigures& figures, int side = 22, qreal devicePixelRatio = 1.0);
}  // namespace MenuBarLabel

}  // namespace korvane
