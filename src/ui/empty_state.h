#pragma once

// What a page or list shows when it has nothing to show: centred in the space it is
// given, a large symbol (40 points, secondary), the title (title2, semibold), the message
// (callout, secondary, at most 440 points of the type scale wide, wrapping onto centred
// lines) and the caller's
// actions 4 points lower; 40 of padding on every side. Object names: "symbol", "title",
// "message".

#include <QString>
#include <QWidget>

namespace korvane {

class EmptyState : public QWidget {
    Q_OBJECT
public:
    // `actions` may be nullptr; the state takes ownership.
    EmptyState(const QString& icon, const QString& title, const QString& message, QWidget* actions = nullptr,
               QWidget* parent = nullptr);

    // The message's widest, in pixels of the desktop's font.
    static int messageWidth();
};

}  // namespace korvane
