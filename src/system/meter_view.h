#pragma once

// A thin horizontal bar filled to a fraction: the battery's charge, a volume's used
// space. The track is the control surface; the fill takes a tone, so it follows the
// appearance.

#include <QWidget>

#include "ui/colors.h"

namespace korvane {

class MeterView : public QWidget {
    Q_OBJECT
public:
    explicit MeterView(double fraction = 0, Tone tone = Tone::accent, QWidget* parent = nullptr);

    // Clamped to 0 … 1.
    void setFraction(double fraction);
    double fraction() const { return fraction_; }
    void setTone(Tone tone);
    Tone tone() const { return tone_; }

    QSize sizeHint() const override;

    static constexpr int thickness = 6;

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    double fraction_ = 0;
    Tone tone_;
};

}  // namespace korvane
