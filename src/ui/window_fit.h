#pragma once

// Opens a top-level window whole inside the screen it comes up on. A new window takes the
// size it asks for, centred on the primary screen; a frame saved earlier comes back where
// it was, on the screen that holds it (the primary one when no screen does any more).
// Either way the window, its smallest size included, is made smaller and moved only as
// far as the screen's free area (less its panels) asks, with room left for the title bar
// and border the window manager puts around it.
//
// Before the window is shown the window manager is asked how it will frame it. Where a
// manager runs but does not say, the frame it drew around one of the app's windows before
// stands in, or before any, a margin larger than any title bar it plausibly draws: a
// window whose frame fills the free area exactly is taken by some managers for one to
// maximise. Where no manager runs, an allowance stands in. Once the window manager has
// framed the window in its normal frame, a window that still sticks out of the screen is
// brought inside, once; one that was opened smaller than it asked for while its frame was
// not known grows back to what it asked for as far as the room allows. After that the
// window is where the user and the window manager put it: maximising and restoring it,
// moving it, are theirs. A window the manager opened maximised by itself keeps the frame
// the manager restores it to, brought inside, no smaller than its smallest size and no
// larger than a frame the manager maps in its normal frame, so that it opens there again.

#include <QByteArray>
#include <QMargins>
#include <QPoint>
#include <QRect>
#include <QSize>

#include <functional>
#include <optional>

class QScreen;
class QWidget;

namespace korvane::WindowFit {

// The title bar and border a window manager is taken to add while it has not said yet:
// a title bar as high as a comfortable line of the desktop's font, a thin border.
QMargins frameAllowance();

// The room left around a window whose window manager runs but has not said how it frames
// windows: a title bar twice the allowance's and borders twice as wide, more than any
// frame a manager plausibly draws.
QMargins unknownFrameMargin();

// Where a window's own area (without its frame) may lie on `screen`: the free area less
// `frame`, and a pixel less wide and high.
QRect room(const QScreen& screen, const QMargins& frame = frameAllowance());

// The same for a screen whose free area is `available`.
QRect room(const QRect& available, const QMargins& frame);

// `geometry` made no larger than `room` and moved only as far as it must to lie inside it.
QRect inside(const QRect& geometry, const QRect& room);

// `geometry` grown towards `wanted` as far as `room` allows (never made smaller by it),
// then made no larger than `room` and moved inside it.
QRect grownInside(const QRect& geometry, const QSize& wanted, const QRect& room);

// The frame the window manager will draw around `window`, asked of it before the window is
// shown; where a running manager does not say, the frame it drew around a window of the
// app's before or else the unknown frame's margin; the allowance where no manager runs.
QMargins expectedFrame(QWidget& window);

// `size` made no larger than the room on `screen` under the frame `window` is expected to
// get, for a window that sizes itself before it is shown and is kept inside by
// `keepWindowsInside`: where that frame was a guess that cut it, the window grows back
// towards `size` once framed, as far as the room with its real frame allows.
QSize sizeInRoom(QWidget& window, const QScreen& screen, const QSize& size);

// Whether what `window`'s frame is now is the user's and the window manager's on the
// user's behalf: the window has been fitted once in its normal frame, or no window manager
// runs to frame it, or the one that runs draws no frame around it. Until then its place,
// size and state are the app's opening and the manager's own doing. True for a window this
// file does not keep inside.
bool settled(const QWidget& window);

// How a window was opened, as far as its first fit in its normal frame goes: the size and
// smallest size it asked for before the room on its screen cut them, and for a saved frame
// the place it was saved at; whether its frame was a guess about a manager that runs, and
// whether the room under that guess made it smaller or moved it; and whether the app
// itself opened it out of its normal frame (a saved maximised frame).
struct Opening {
    QSize size;
    QSize smallest;
    std::optional<QPoint> place;
    bool guessedFrame = false;
    bool heldBack = false;
    bool openedOutOfNormalFrame = false;
};

// Whether a window opened as `opening` grows back to the size it asked for (and a saved
// frame goes back to its place) the first time it is seen in its normal frame: only where
// the room under a guessed frame made it smaller or moved it, and the window manager has
// not maximised it by itself meanwhile. A manager that did sizes the window by its own
// rule when it restores it; grown back, the window would be maximised again as it next
// opens.
bool growsBack(const Opening& opening, bool restoredFromItsOwnMaximise);

// The share of a screen's free area, in fifths, that a window's frame may cover and still
// be mapped in its normal frame: GNOME's window manager maximises a window that covers
// more as it maps it, and means to restore one it maximised to no more than that.
constexpr int mappedNormallyFifths = 4;

// Where a window opened as `opening` and first seen in its normal frame at `geometry`,
// framed by `frame` on a screen whose free area is `available`, is put: grown back where
// `growsBack` says so; otherwise where it is, and as large, but that one the manager
// restored from a maximise of its own is made no larger than `mappedNormallyFifths` of the
// free area, its proportions kept, so that it opens there again rather than maximised.
// Either way no smaller than `least` (as far as the room allows), and moved only as far as
// it must to lie inside the room.
QRect firstFit(const QRect& geometry, const Opening& opening, bool restoredFromItsOwnMaximise, const QSize& least,
               const QRect& available, const QMargins& frame);

// Decides, as a shown window's place, size, state or frame changes, whether to bring it
// inside its screen now. The window is fitted the first time it is seen in its normal
// frame at a place that is not the one it had while maximised (a restore's new place
// comes a moment after its state); after that, only a change of the frame itself, with
// the window where it was fitted, fits it again. Whatever moves or sizes the window
// otherwise (the user, a maximise and its restore) is left as it is.
class FitMoment {
public:
    // `normal` says whether the window is in its normal frame now, or nothing while the
    // toolkit's place is not yet the window system's (more news is on the way); it is
    // asked only when the answer matters.
    bool due(const QRect& geometry, const QMargins& frame, const std::function<std::optional<bool>()>& normal);
    // The window now lies at `geometry` inside `frame`, fitted.
    void fitted(const QRect& geometry, const QMargins& frame);
    // Not fitted yet.
    bool first() const { return !frame_; }
    // Seen out of its normal frame (maximised, full screen) since it was shown, and not
    // fitted since.
    bool seenOutOfNormalFrame() const { return maximised_.has_value(); }

private:
    std::optional<QMargins> frame_;
    QRect geometry_;
    std::optional<QRect> maximised_;
};

// Sizes and places `window` before it is first shown: `size`, or the `savedFrame` when one
// is given, and a smallest size of `smallest`, each bounded by the room on its screen; and
// keeps the window inside once the window manager's real frame is known.
void open(QWidget& window, const QSize& size, const QSize& smallest, const QByteArray& savedFrame);

// From now on, every ordinary window and dialog of the app (not menus, tool tips or
// frameless panels) is sized to the room on its screen as the app shows it, its smallest
// size too; one the app placed is moved whole inside (the window manager places the
// others), and each is kept inside once framed as `open` keeps its windows.
void keepWindowsInside();

}  // namespace korvane::WindowFit
