#pragma once

// An on/off switch: a rounded track with a knob, the knob at the right and the track in
// the accent colour when on. It is a check box underneath (clicked(), setChecked(),
// isChecked() as usual), drawn as a switch; the track's edge keeps 3:1 on every surface
// of both appearances and its colours are read from the palette at each drawing.

#include <QCheckBox>

namespace korvane {

class ToggleSwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

}  // namespace korvane
