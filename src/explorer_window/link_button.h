#pragma once

// A button drawn as a link: the accent colour, no frame, the pointing hand ("Review").

#include <QPushButton>

namespace korvane {

class LinkButton : public QPushButton {
    Q_OBJECT
public:
    explicit LinkButton(const QString& text, QWidget* parent = nullptr);

protected:
    void changeEvent(QEvent* event) override;

private:
    void refresh();
};

}  // namespace korvane
