#include "ui/page_intro.h"

namespace korvane {

PageIntro::PageIntro(const QString& text, QWidget* parent)
    : TextLabel(text, TextStyle::callout, Tone::secondary, parent) {
    setObjectName(QStringLiteral("intro"));
    // The policy before the wrap, which adds height-for-width to it: the intro then
    // takes as many lines as its width needs.
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
}

}  // namespace korvane
