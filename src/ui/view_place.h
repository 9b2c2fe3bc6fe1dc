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
// the one at the same place among them is taken. Properties whose names start with "_"
// are the toolkit's own marks and say nothing of what a widget stands for.
//
// The focus never moves on to another control by itself: a key pressed twice must not
// carry out something the first press did not reach. The item a control belongs to is
// the nearest widget around it that carries such a property (a row, a pick), else the
// rebuilt part. When the focused control turns into a confirmation, or opens one in its
// item, the focus goes to that confirmation's Cancel; when the confirmation ends, back to
// the control that opened it. When the focused control is disabled, hidden or gone, the
// focus stays with its item (on the item itself, which starts nothing) and goes back to
// the control once it can take the focus again. An item that holds the focus is ringed as
// a control is; Tab goes on from it into its own controls and Shift+Tab to what stands
// before it, as the layout shows them then. A widget that is only moved elsewhere in the
// part, not made anew, stays what it was.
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
    // the focus, when it was inside the part, to where it belongs now (see above).
    void restore();

    // Puts the controls of the widget's window in the Tab chain in the order its layouts
    // show them; also for a view that moved its controls around instead of making new ones.
    static void followLayout(QWidget* widget);

    // The controls inside the widget that Tab stops at, in the order its layouts show them.
    static std::vector<QWidget*> tabStops(QWidget* widget);

    // What a widget stands for, as seen from the part that holds it.
    static QString identity(const QWidget* widget, const QWidget* part);

    // Whether the widget says what it stands for through a property of its own (an item).
    static bool identifies(const QWidget* widget);

    // Gives the focus to a widget that starts nothing (an item, a heading) where the control
    // that held it went with everything around it: held there as an item holds it for its
    // control, ringed, and brought into view in every list around it. Tab goes on into the
    // widget's own controls and Shift+Tab to what stands before it, as the layout shows them.
    static void holdOn(QWidget* holder);

    // Marks the button of a confirmation that closes it and does nothing else.
    static void markCancel(QWidget* cancel);
    static bool isCancel(const QWidget* widget);

    // Qt itself passes the focus on to the next control in the chain when the focused one
    // is disabled or hidden in place, without a rebuild. From this call on, in every
    // window, the focus stays instead with the nearest widget around that control, and
    // goes back to the control once it can take the focus again. Never with the window as
    // a whole: where everything around the control went, the page the window shows takes
    // it, on its first control that starts nothing.
    static void holdFocusInPlace();

private:
    struct Key {
        QString identity;
        int occurrence = 0;
        // The widget itself: a view that moves a widget elsewhere rather than make it anew
        // (a row into another group) keeps what it stands for, though not its path.
        QPointer<QWidget> widget;
    };
    struct Scrolled {
        Key key;
        int horizontal = 0;
        int vertical = 0;
    };
    struct Focused {
        Key key;
        bool onPart = false;     // the part itself held the focus
        bool parked = false;     // held by a widget that is no control (see above)
        bool wasCancel = false;  // a confirmation's Cancel
        std::optional<Key> item;
        std::vector<Key> around;           // the widgets around it inside the part, nearest first
        std::vector<QString> itemCancels;  // the Cancels its item held
        // What it stands for without its own accessible name, when it was the only one so.
        std::optional<QString> unnamed;
        // What the Tab stops after and before it in the window stand for, nearest first:
        // where Tab and Shift+Tab go on from should it go with its item.
        std::vector<QString> following;
        std::vector<QString> preceding;
    };

    QPointer<QWidget> part_;
    std::vector<Scrolled> scrolled_;
    std::optional<Focused> focused_;
};

}  // namespace korvane
