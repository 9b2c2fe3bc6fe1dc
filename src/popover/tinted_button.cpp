#include "popover/tinted_button.h"

#include <QApplication>
#include <QEvent>

namespace korvane {

TintedButton::TintedButton(const QString& text, Tone tone, QWidget* parent)
    : ProminentButton(text, parent), tone_(tone) {
    applyTint();
}

void TintedButton::changeEvent(QEvent* event) {
    ProminentButton::changeEvent(event);
    const bool relevant = event->type() == QEvent::PaletteChange || event->type() == QEvent::ParentChange;
    if (relevant && !applying_) applyTint();
}

void TintedButton::applyTint() {
    applying_ = true;
    // The inherited palette decides the appearance; only the fill is ours, so every
    // other role still follows an appearance switch (and brings us back here).
    const QPalette inherited = parentWidget() ? parentWidget()->palette() : QApplication::palette();
    QPalette own;
    own.setColor(QPalette::Highlight, Colors::of(tone_, inherited));
    setPalette(own);
    applying_ = false;
}

}  // namespace korvane
