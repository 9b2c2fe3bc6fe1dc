#pragma once

// The few symbols the kit draws itself instead of taking them from the icon theme: the
// status marks that sit next to a line of text (a warning triangle, an information ring,
// a done tick in a disc, the stop octagon, the clear mark) and the padlock of items the
// user cannot change. Themes have no names that give these shapes: Breeze's
// "dialog-warning" is a page with "!", its "dialog-information" a speech bubble,
// "dialog-ok" a bare tick, and from 20 device pixels up it hands out its full-colour
// status pictures, which recolour into a blot. At the 10 to 12 pixels these marks are
// used at, they then read as little boxes; the padlock's 16-pixel drawing, scaled to 9
// or 12 pixels, loses its shackle to grey half pixels.
//
// Each is drawn as a vector at the device pixels asked for, its strokes and cut-outs
// snapped to whole pixels so they stay crisp at 10 pixels and at any ratio.

#include <QColor>
#include <QImage>
#include <QString>

namespace korvane::SymbolShapes {

// Whether the kit draws `symbol` itself.
bool drawn(const QString& symbol);

// `symbol` as a square picture `pixels` device pixels wide, every visible pixel in `tint`;
// a null image for a symbol the kit does not draw.
QImage draw(const QString& symbol, int pixels, const QColor& tint);

// What stands for a symbol that no installed theme draws in one colour: a ring around a
// dot, so a control never shows an empty place or a blot.
QImage drawStandIn(int pixels, const QColor& tint);

}  // namespace korvane::SymbolShapes
