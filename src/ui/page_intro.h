#pragma once

// The paragraph at the top of a page: callout text in the secondary colour across the
// full width, aligned to the leading edge, wrapping over as many lines as it needs.

#include "ui/text_label.h"

namespace korvane {

class PageIntro : public TextLabel {
    Q_OBJECT
public:
    explicit PageIntro(const QString& text, QWidget* parent = nullptr);
};

}  // namespace korvane
