#pragma once

// The kit's card with a coloured outline over its edge: the free-up card's accent ring
// and the access card's accent or warning ring.

#include "ui/card.h"
#include "ui/colors.h"

namespace korvane {

class OutlinedCard : public Card {
    Q_OBJECT
public:
    OutlinedCard(QWidget* content, Tone tone, double opacity, int padding = 12, QWidget* parent = nullptr);
    void setTone(Tone tone);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    Tone tone_;
    double opacity_;
};

}  // namespace korvane
