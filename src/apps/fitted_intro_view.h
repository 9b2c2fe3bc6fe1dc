#pragma once

// A page intro whose height follows its width: a wrapped label's size hint is worked out
// for a guessed width, so in a tall page the layout would hand it room for lines it does
// not have. This one keeps its height to the lines it needs at the width it is given.

#include <QString>

namespace korvane {

class PageIntro;

PageIntro* fittedIntro(const QString& text);

}  // namespace korvane
