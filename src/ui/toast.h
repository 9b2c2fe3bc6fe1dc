#pragma once

// The banner that reports the outcome of an action. A message that reads as a problem
// (it holds "can't", "couldn't", "failed", "error", "protected", "outside" or "kept", in
// any case, also inside longer words) gets the warning triangle in the warning colour,
// any other the check mark in the success colour. Then the message (callout, at most
// three lines), the caller's actions, and a dismiss button (also Escape) that only calls
// `onDismiss`: the toast never goes away by itself, its owner removes it.
//
// At most 620 points of the type scale wide; the owner places it (the Explorer at its bottom centre). Object
// names: "symbol", "message", "dismiss".

#include <QString>
#include <QWidget>

#include <functional>

namespace korvane {

class SymbolIcon;
class TextLabel;

class Toast : public QWidget {
    Q_OBJECT
public:
    // `actions` may be nullptr; the toast takes ownership. `problem` marks a failure its
    // owner knows of, whatever the message's words.
    Toast(const QString& message, QWidget* actions, std::function<void()> onDismiss, QWidget* parent = nullptr,
          bool problem = false);

    // Whether a message reports a problem.
    static bool isProblem(const QString& message);

    QString message() const;
    bool showsProblem() const { return problem_; }

    // 620 points, in pixels of the desktop's font: the message keeps its lines as the
    // font grows.
    static int maximumWidth();

    // As wide as it may be: its maximum, or the width the owner's layout has.
    QSize sizeHint() const override;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    bool problem_;
    TextLabel* message_;
    std::function<void()> onDismiss_;
};

}  // namespace korvane
