#include "popover/edge_elided_label.h"

#include <QEvent>

#include <algorithm>

namespace korvane {

EdgeElidedLabel::EdgeElidedLabel(const QString& text, Qt::TextElideMode mode, TextStyle style, Tone tone,
                                 QWidget* parent)
    : TextLabel(text, style, tone, parent), mode_(mode) {
    // The row gives the width; the text never asks for more.
    setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    elide();
}

void EdgeElidedLabel::changeEvent(QEvent* event) {
    TextLabel::changeEvent(event);
    // A new font puts the whole text back; cut it again for the new widths.
    if (event->type() == QEvent::FontChange) elide();
}

void EdgeElidedLabel::resizeEvent(QResizeEvent* event) {
    TextLabel::resizeEvent(event);
    elide();
}

void EdgeElidedLabel::elide() {
    const QString shown = fontMetrics().elidedText(fullText(), mode_, std::max(width(), 1));
    if (text() != shown) QLabel::setText(shown);
}

}  // namespace korvane
