#pragma once

// The card every group of content sits on: the content padded on all sides (14 by
// default, many cards use 12), stretched to the full width with its content at the
// leading edge, on a rounded rectangle (radius 12) in the card surface with a hairline
// border in the separator colour at half opacity. The height follows the content.
//
//   auto* card = new Card(12);
//   card->body()->addWidget(new GroupHeading(tr("Biggest folders")));

#include <QFrame>
#include <QVBoxLayout>

namespace korvane {

class Card : public QFrame {
    Q_OBJECT
public:
    explicit Card(int padding = 14, QWidget* parent = nullptr);
    // Wraps one widget.
    explicit Card(QWidget* content, int padding = 14, QWidget* parent = nullptr);

    // The layout the content goes into (padding as margins, no spacing of its own).
    QVBoxLayout* body() const { return body_; }
    int padding() const { return padding_; }

    static constexpr double cornerRadius = 12;

    // The height the content needs at the card's own width: content that wraps needs more
    // lines when the card is narrower than it would like, and the card never cuts them.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    QVBoxLayout* body_;
    int padding_;
};

}  // namespace korvane
