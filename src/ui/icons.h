#pragma once

// The interface names its pictures by symbol ("trash", "externaldrive", "chevron.right");
// this table turns each symbol into an icon of the desktop's theme, with Breeze as the
// fallback theme, so icons follow the user's theme and are never missing. Every symbol
// the interface uses is in the table (a test checks each one gives an icon); a symbol
// outside it gets the theme's "image-missing" picture rather than nothing.
//
// Symbols are mostly drawn in the colour of the text beside them (secondary, a status
// colour, white on a badge); pixmap() recolours the theme's picture for that.

#include <QColor>
#include <QIcon>
#include <QPixmap>
#include <QString>

#include <span>

namespace korvane::Icons {

struct Entry {
    const char* symbol;    // the symbol as the interface names it
    const char* iconName;  // the freedesktop (or Breeze) icon name
};

// The whole table, sorted by symbol.
std::span<const Entry> table();

// The icon name of a symbol; "image-missing" for a symbol outside the table.
QString iconName(const QString& symbol);

// Makes Breeze the fallback theme (and the theme, when the platform names none or only
// hicolor). icon() calls it once; the app calls it at start-up.
void useFallbackTheme();

QIcon icon(const QString& symbol);

// The symbol as a square picture of `size` device-independent pixels, every visible
// pixel in `tint`.
QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio = 1.0);

}  // namespace korvane::Icons
