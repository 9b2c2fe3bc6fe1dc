#pragma once

// An on/off switch: a rounded track with a knob, the knob at the right and the track in
// the accent colour when on. It is a check box underneath (clicked(), setChecked(),
// isChecked() as usual), drawn as a switch; the track's edge keeps 3:1 on every surface
// of both appearances and its colours are read from the palette at each drawing.

#include <QCheckBox>

class QPainter;

namespace korvane {

class ToggleSwitch : public QCheckBox {
    Q_OBJECT
public:
    explicit ToggleSwitch(QWidget* parent = nullptr);

    QSize sizeHint() const override;
    QSize minimumSizeHint() const override;

    struct Look {
        bool on = false;
        bool enabled = true;
        bool down = false;
        bool focused = false;
    };
    // The switch in one state, centred in `area`: what paintEvent draws, for pictures of
    // every state at once.
    static void draw(QPainter& painter, const QRectF& area, const QPalette& colours, const Look& look);
    // The room the focus ring takes on each side of the track.
    static int focusMargin();

protected:
    void paintEvent(QPaintEvent* event) override;
    bool hitButton(const QPoint& position) const override;
};

}  // namespace korvane
