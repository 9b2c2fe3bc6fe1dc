#pragma once

// The user's place in a part of a window that is built anew: which control holds the
// keyboard focus, how far each list inside it is scrolled, and where its controls stand in
// the window's Tab chain. A view that throws its controls away and makes new ones on every
// change would otherwise send the focus nowhere, scroll every inner list back to its top
// and append the new controls to the end of the Tab chain.
//
// A control is known by what it stands for, not by its place: its class, its object and
// accessible names and its dynamic properties (a pick's "url", a row's "categoryID": views
// set them to say what a widget stands for), together with the same of every widget
// between it and the rebuilt part. Where several controls answer to the same description,
// the one at the same place among them is taken.
//
// ViewPlace::keep() is taken before the old controls go; restore() after the new ones are
// in the layout and shown.

#include <QPointer>
#include <QString>
#include <QWidget>

#include <optional>
#include <vector>

namespace korvane {

class ViewPlace {
public:
    static ViewPlace keep(QWidget* part);

    // Puts the new controls of the part into the Tab chain in the order the layouts show
    // them; scrolls every list that is the same one as before to where it was; and gives
    // the focus, when it was inside the part, to the same control, to the next one that can
    // take it where that one can't, or to the control at the same place when it is gone.
    void restore();

    // Puts the controls of the widget's window in the Tab chain in the order its layouts
    // show them; also for a view that moved its controls around instead of making new ones.
    static void followLayout(QWidget* widget);

    // The controls inside the widget that Tab stops at, in the order its layouts show them.
    static std::vector<QWidget*> tabStops(QWidget* widget);

    // What a widget stands for, as seen from the part that holds it.
    static QString identity(const QWidget* widget, const QWidget* part);

private:
    struct Scrolled {
        QString identity;
        int occurrence = 0;
        int horizontal = 0;
        int vertical = 0;
    };
    struct Focused {
        QString identity;
        int occurrence = 0;
        int stop = 0;  // its place among the part's Tab stops
    };

    QPointer<QWidget> part_;
    std::vector<Scrolled> scrolled_;
    std::optional<Focused> focused_;
};

}  // namespace korvane
