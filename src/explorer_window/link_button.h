#pragma once

// A button drawn as a link: the accent colour, no frame, the pointing hand ("Review").
// The colour is taken from the palette each time it is drawn, so a switch of appearance
// reaches it with the rest of the window.

#include <QPushButton>

namespace korvane {

class LinkButton : public QPushButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvane
