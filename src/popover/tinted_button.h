#pragma once

// A prominent button filled with a status colour instead of the accent colour: the
// red "Delete Now" and "Empty" of the confirmations. It takes the colour again from
// each new palette, so it follows the appearance.

#include "ui/colors.h"
#include "ui/prominent_button.h"

namespace korvane {

class TintedButton : public ProminentButton {
    Q_OBJECT
public:
    TintedButton(const QString& text, Tone tone, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void applyTint();
    Tone tone_;
    bool applying_ = false;
};

}  // namespace korvane
