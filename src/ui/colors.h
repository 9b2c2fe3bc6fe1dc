#pragma once

// The colour tables and arithmetic of rgb.h, tones.h and palette.h as QColor, plus the
// colours that depend on the appearance a widget is drawn in. A widget never decides
// light or dark itself: it passes its own palette, and Colors reads from the palette's
// window colour whether it is a dark one (Appearance builds those palettes). So a widget
// that repaints on QEvent::PaletteChange follows every appearance switch.

#include <QColor>
#include <QList>
#include <QPalette>
#include <QString>

#include "ui/rgb.h"
#include "ui/tones.h"

namespace korvane {

// The colours a text or a symbol can take; each resolves against the palette it is drawn
// in, so it follows the appearance.
// `tertiary` is for symbols that only lead the eye (a chevron after a name), never for text.
enum class Tone { primary, secondary, tertiary, heading, accent, success, warning, danger };

}  // namespace korvane

namespace korvane::Colors {

// Opaque sRGB colour of the components.
QColor fromRgb(const RGB& rgb);
// The sRGB components of a colour (alpha dropped); an invalid colour reads as mid grey.
RGB rgbOf(const QColor& colour);
// White or ink, whichever contrasts more (opaque).
QColor readableText(const QColor& colour);
// Moved toward `other` by `t` (clamped to 0 … 1) per sRGB component; always opaque.
QColor mix(const QColor& colour, const QColor& other, double t);

// The twelve hues in table order, and the colour of plain files.
QList<QColor> hues();
QColor hue(int index);  // index modulo 12
QColor file();
// The stable colour of a name (its Unicode scalars, exactly as given) at a depth.
QColor forName(const QString& name, int depth = 0);

// Whether a palette is a dark one (its window colour is darker than mid grey).
bool isDark(const QPalette& palette);

// The status colours in the appearance of `palette`.
QColor status(Tones::Status status, const QPalette& palette);
QColor success(const QPalette& palette);
QColor warning(const QPalette& palette);
QColor danger(const QPalette& palette);

// Surfaces of the appearance: 0 window, 1 card, 2 control.
QColor surface(int level, const QPalette& palette);
// The secondary text colour: the text colour 30 % of the way to the window colour,
// which keeps 4.5:1 on every surface of both appearances.
QColor secondaryText(const QPalette& palette);
// The tertiary colour, for symbols beside text: the text colour 40 % of the way to the
// window colour, which keeps 3:1 on every surface of both appearances.
QColor tertiaryText(const QPalette& palette);
// The text colour at an opacity, blended over the window colour (headings use 0.75).
QColor primaryText(const QPalette& palette, double opacity = 1.0);
// A tone in the appearance of `palette` (heading: the text colour at opacity 0.75).
QColor of(Tone tone, const QPalette& palette);
// Hairlines between and around content, with its alpha.
QColor separator(const QPalette& palette);
// The outline of a control (a box, a switch's track, a button, a field): the tertiary
// colour, so the control's edge keeps 3:1 on every surface of both appearances.
QColor controlEdge(const QPalette& palette);
// The keyboard focus ring: the accent as text shows it, which keeps its contrast on every
// surface of both appearances, drawn solid.
QColor focusRing(const QPalette& palette);

}  // namespace korvane::Colors
