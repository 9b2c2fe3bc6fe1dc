#include "ui/page_intro.h"

namespace korvane {

PageIntro::PageIntro(const QString& text, QWidget* parent)
    : TextLabel(text, TextStyle::callout, Tone::secondary, parent) {
    setObjectName(QStringLiteral("intro"));
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Preferred);
}

}  // namespace korvane
