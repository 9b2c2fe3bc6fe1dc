#pragma once

// The age map's key: five swatches from newest to oldest ("< 1 month" … "older"), each in
// the colour of a sample age inside its bucket, in the second caption font on a rounded
// panel.

#include <QWidget>

namespace korvane {

class AgeLegendView : public QWidget {
    Q_OBJECT
public:
    explicit AgeLegendView(QWidget* parent = nullptr);

    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;
};

}  // namespace korvane
