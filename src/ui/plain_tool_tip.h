#pragma once

#include <QString>

namespace korvane {

// A tool tip that shows `text` as the characters it is. Qt reads a tool tip as markup
// whenever it looks like markup, so a file named "<b>x</b>" would show as a bold x; such a
// text is escaped and kept on its lines, unwrapped, as a plain tool tip shows. Any text
// that carries a name, path or message from outside goes through here.
QString plainToolTip(const QString& text);

}  // namespace korvane
