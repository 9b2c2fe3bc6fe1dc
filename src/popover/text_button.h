#pragma once

// A button drawn as its text alone ("Clear", "Undo", "Move to Trash instead", "Skip"):
// the text in a type style and a tone, dimmed while disabled, with a pointing hand over
// it. It follows the appearance by itself.

#include <QPushButton>

#include "ui/colors.h"
#include "ui/type_scale.h"

namespace korvane {

class TextButton : public QPushButton {
    Q_OBJECT
public:
    TextButton(const QString& text, TextStyle style = TextStyle::callout, Tone tone = Tone::accent,
               QWidget* parent = nullptr);

    void setTone(Tone tone);
    void setWeight(QFont::Weight weight);
    QSize sizeHint() const override;
    QSize minimumSizeHint() const override { return sizeHint(); }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_;
};

}  // namespace korvane
