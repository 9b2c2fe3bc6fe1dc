#pragma once

// The one emphasised button of a bar or card ("Move to Trash…", "Open Explorer"): filled
// with the accent colour, its text (and its symbol, when given one through setIcon) in
// the colour that reads on it; dimmed while disabled.

#include <QPushButton>

namespace korvane {

class ProminentButton : public QPushButton {
    Q_OBJECT
public:
    explicit ProminentButton(const QString& text, QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
};

}  // namespace korvane
