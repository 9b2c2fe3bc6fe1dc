#pragma once

#include <QString>

namespace korvane {

// A name from outside (a file, folder, drive, app or process name) as the text of a
// button, a menu entry, a tab or a group box. Qt reads "&" there as the mark of a
// keyboard mnemonic: "R&D" would show as "RD" with the D underlined, and Alt+D would
// press it. Each "&" is doubled, so the text shows as written and makes no shortcut.
// Any such text that carries a name goes through here.
QString plainButtonText(const QString& text);

}  // namespace korvane
