#pragma once

// The application's widget style: Fusion, with the edges of the standard controls (check
// boxes, radio buttons, push buttons, text fields, spin boxes, pop-up pickers) drawn in
// the control edge colour, so every control stands 3:1 from the surface it sits on in
// the light and the dark appearance. Colours are taken from the palette at each drawing,
// so an appearance switch repaints them right. Every combo box and spin box it polishes
// takes the wheel only once focused (ui/wheel_guard.h).

#include <QProxyStyle>

namespace korvane {

class KitStyle : public QProxyStyle {
    Q_OBJECT
public:
    KitStyle();

    using QProxyStyle::polish;
    void polish(QWidget* widget) override;

    // A push button with a menu makes room for its arrow beside the text (Fusion draws
    // the arrow over the text's end otherwise).
    QSize sizeFromContents(ContentsType type, const QStyleOption* option, const QSize& contentsSize,
                           const QWidget* widget = nullptr) const override;

    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget = nullptr) const override;
    void drawComplexControl(ComplexControl control, const QStyleOptionComplex* option, QPainter* painter,
                            const QWidget* widget = nullptr) const override;

    // The tick box of a check box in a rectangle: the edge colour around the surface when
    // off, the accent colour with a tick (or a dash when partly on) otherwise.
    static void drawCheckBox(QPainter* painter, const QRectF& box, Qt::CheckState state, bool enabled,
                             const QPalette& palette);
};

}  // namespace korvane
