#pragma once

// The pictures korvane-shots renders. Each area adds its own by dropping a file
// tools/shots/<area>_shots.cpp into this folder that registers its shots at start-up:
//
//   namespace {
//   const korvane::shots::ShotRegistrar emptyDefault{
//       "ui", "emptyState", "default", {640, 400},
//       [] { return new korvane::EmptyState("magnifyingglass", "No Results", "Try other words."); }};
//   }
//
// A shot is drawn twice, light and dark, into <area>-<page>-<state>-<light|dark>.png at
// exactly its size, given for the 10-point font: with a larger font both sides grow as the
// type scale does (`pictureSize`), except the height of a window the app itself sizes from
// the screen whatever the font (the popover), which a shot registered with
// `Growth::widthOnly` keeps. The builder runs after the appearance is set and returns a new
// top-level widget, which the tool deletes. Dialogs the widget opens as child windows
// (a confirmation) are drawn centred over it, as the user sees them.

#include <QSize>
#include <QString>
#include <QWidget>

#include <functional>
#include <vector>

namespace korvane::shots {

enum class Growth { both, widthOnly };

// A length given for the 10-point font, at the desktop's font now: as much longer as the
// type scale grows, never shorter.
int grown(int length);

struct Shot {
    QString area;   // the source folder: "ui", "popover", "explorer_window", …
    QString page;   // lower camel case, no "-"
    QString state;  // lower camel case, no "-"
    QSize size;
    std::function<QWidget*()> build;
    Growth growth = Growth::both;
    // A window that sizes and places itself for the screen it opens on: on a screen layout
    // the caller gives (QT_QPA_PLATFORM=offscreen:configfile=FILE) it is drawn at the size
    // it opens with there rather than at `size`.
    bool opensOnScreen = false;

    // "<area>-<page>-<state>"
    QString name() const { return area + QLatin1Char('-') + page + QLatin1Char('-') + state; }
    // The picture's size at the desktop's font now.
    QSize pictureSize() const;
};

class ShotRegistry {
public:
    // Every registered shot, in name order.
    static std::vector<Shot> all();
    static void add(Shot shot);
};

struct ShotRegistrar {
    ShotRegistrar(const char* area, const char* page, const char* state, QSize size, std::function<QWidget*()> build);
    ShotRegistrar(const char* area, const char* page, const char* state, QSize size, Growth growth,
                  std::function<QWidget*()> build);
};

// Registers a shot of a window that opens on its screen (see Shot::opensOnScreen).
struct WindowShotRegistrar {
    WindowShotRegistrar(const char* area, const char* page, const char* state, QSize size,
                        std::function<QWidget*()> build);
};

}  // namespace korvane::shots
