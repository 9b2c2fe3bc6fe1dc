#pragma once

// The key of colouring by type: the nine file kinds in their order ("Other" last), each a
// swatch in the kind's colour and its full name, in the second caption font. It has no
// panel of its own; the page lays it over the chart on one.

#include <QWidget>

namespace korvane {

class KindLegendView : public QWidget {
    Q_OBJECT
public:
    explicit KindLegendView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace korvane
