#pragma once

// The application's widget style: Fusion, with the edges of the standard controls (check
// boxes, radio buttons, push buttons, text fields, spin boxes, pop-up pickers) drawn in
// the control edge colour, so every control stands 3:1 from the surface it sits on in
// the light and the dark appearance. Colours are taken from the palette at each drawing,
// so an appearance switch repaints them right. Every combo box and spin box it polishes
// takes the wheel only once focused (ui/wheel_guard.h).
//
// It also draws where the keyboard focus is, the same way on every control: a solid ring
// in the focus ring colour around the control, apart from it by a gap, while the window is
// in keyboard use (ui/keyboard_focus.h, which the style starts for the application).
// The ring is drawn from above the control, in its window, so a control needs no room of
// its own for it and draws nothing for it; a control that draws the ring itself (the
// switch, around its track) says so, and uses drawFocusRing; so do the rows of a list, for
// the current row.

#include <QColor>
#include <QProxyStyle>

namespace korvane {

class KitStyle : public QProxyStyle {
    Q_OBJECT
public:
    KitStyle();

    using QProxyStyle::polish;
    using QProxyStyle::unpolish;
    void polish(QWidget* widget) override;
    // Starts the following of the keyboard (KeyboardFocus).
    void polish(QApplication* application) override;

    // The tick boxes of check boxes and radio buttons and the icons of buttons, fields
    // and lists are points of the type scale: they grow with the desktop's font as their
    // labels do, and never fall below Fusion's own sizes.
    int pixelMetric(PixelMetric metric, const QStyleOption* option = nullptr,
                    const QWidget* widget = nullptr) const override;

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

    // The focus ring around `shape`, whose corners are rounded by `radius`: a solid line
    // focusRingWidth wide, focusRingGap outside the shape. It takes focusRingMargin() on
    // every side of the shape.
    static constexpr qreal focusRingGap = 1;
    static constexpr qreal focusRingWidth = 2;
    static int focusRingMargin();
    static void drawFocusRing(QPainter* painter, const QRectF& shape, qreal radius, const QColor& colour);
    // The ring's colour where it is drawn over `ground`: the focus ring colour, or where
    // that would not stand 3:1 from the ground (a row filled with the accent), whichever
    // of white and ink reads on it.
    static QColor focusRingColour(const QPalette& palette, const QColor& ground);
    // Whether the widget shows the focus ring now: it has the focus, and its window is in
    // keyboard use.
    static bool showsFocusRing(const QWidget* widget);
    // The corner radius of a control's shape, which its ring follows at a distance.
    static qreal focusRingRadius(const QWidget* control);
    // What of the control the ring goes round, in its own coordinates: the tick box with
    // its label for a check box or radio button (which a layout may stretch far past its
    // label), else the whole control.
    static QRect focusRingShape(const QWidget* control);
    // Whether the control draws its ring itself: one that says so (setDrawsOwnFocusRing),
    // and an item view whose current row draws it.
    static bool drawsOwnFocusRing(const QWidget* control);
    // The ring of an item view's current row (State_HasFocus in the row's option), drawn
    // while `view` shows the keyboard's focus: inside `ground`, the rounded shape the row
    // fills (or the whole row), a gap in from its edge, so it never reaches into the next
    // row. `groundColour` is what the ring covers there.
    static void drawRowFocusRing(QPainter* painter, const QStyleOption& row, const QWidget* view, const QRectF& ground,
                                 qreal radius, const QColor& groundColour);

    // For controls that draw the ring themselves: the ring from above leaves them alone.
    static void setDrawsOwnFocusRing(QWidget* widget);
    // The corner radius of a control's shape, for a ring that follows it: a control of
    // the kit that draws itself rounded says how round.
    static void setFocusRingRadius(QWidget* widget, qreal radius);
};

}  // namespace korvane
