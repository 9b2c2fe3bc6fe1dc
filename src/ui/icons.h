#pragma once

// The interface names its pictures by symbol ("trash", "externaldrive", "chevron.right");
// this table turns each symbol into an icon of the desktop's theme, with Breeze as the
// fallback theme, so icons follow the user's theme and are never missing. Every symbol
// the interface uses is in the table (a test checks each one gives an icon); a symbol
// outside it gets the theme's "image-missing" picture rather than nothing.
//
// Symbols are drawn in the colour of the text beside them, never in the theme's own
// colours (Breeze draws near-black strokes meant for a light window): icon() gives the
// text colour of the appearance at paint time, pixmap() any colour asked for (secondary,
// a status colour, white on a badge). The status marks (the warning triangle, the
// information ring, the done and clear discs, the stop octagon) and the closed padlock
// are drawn by the kit (ui/symbol_icon_shapes.h): no theme name gives those shapes at
// every size.
//
// Only a one-colour picture takes the text's colour well: a full-colour one (GNOME's
// Adwaita keeps its coloured "system-shutdown", "user-trash" or "folder" beside their
// "-symbolic" drawings) would turn into a blot. So a symbol looks at the theme's
// "-symbolic" drawing first, then the plain name, then Breeze's own drawing, and takes
// the first one-colour outline among them; failing that, a solid one-colour shape or a
// coloured open outline, never a coloured picture that fills its box. When nothing is
// left, the kit draws a stand-in.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <span>

namespace korvane::Icons {

struct Entry {
    const char* symbol;    // the symbol as the interface names it
    const char* iconName;  // the freedesktop (or Breeze) icon name
    // Another name for the same picture, for themes that draw it only under that one
    // (Breeze's game pad is "input-gamepad", GNOME's "input-gaming").
    const char* otherName = nullptr;
};

// The whole table, sorted by symbol.
std::span<const Entry> table();

// The icon name of a symbol; "image-missing" for a symbol outside the table.
QString iconName(const QString& symbol);

// Makes Breeze the fallback theme (and the theme, when the platform names none or only
// hicolor). icon() calls it once; the app calls it at start-up.
void useFallbackTheme();

// The symbol for buttons, actions and menus: drawn in the application palette's text
// colour (disabled text colour when disabled) each time it is painted, so it follows the
// appearance.
QIcon icon(const QString& symbol);

// The symbol as a square picture of `size` device-independent pixels, every visible
// pixel in `tint`.
QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio = 1.0);

// Any picture with every visible pixel in `tint` (its shape and edges kept), at its
// device pixel ratio.
QPixmap tinted(const QPixmap& picture, const QColor& tint);

}  // namespace korvane::Icons
