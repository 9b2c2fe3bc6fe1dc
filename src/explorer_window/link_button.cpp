#include "explorer_window/link_button.h"

#include <QEvent>

#include "ui/colors.h"

namespace korvane {

LinkButton::LinkButton(const QString& text, QWidget* parent) : QPushButton(text, parent) {
    setFlat(true);
    setCursor(Qt::PointingHandCursor);
    setAccessibleName(text);
    setStyleSheet(QStringLiteral("QPushButton { border: none; padding: 0; text-align: left; }"));
    refresh();
}

void LinkButton::changeEvent(QEvent* event) {
    QPushButton::changeEvent(event);
    if (event->type() == QEvent::PaletteChange) refresh();
}

void LinkButton::refresh() {
    QPalette palette = this->palette();
    const QColor accent = Colors::of(Tone::accent, palette);
    if (palette.color(QPalette::ButtonText) == accent) return;
    palette.setColor(QPalette::ButtonText, accent);
    setPalette(palette);
}

}  // namespace korvane
