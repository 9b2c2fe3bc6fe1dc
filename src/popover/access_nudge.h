#pragma once

// The card at the very top of the Clean tab while Korvane cannot read protected folders
// (the Trash among them): it asks for access, or says an earlier grant stopped working,
// and offers "Open Settings" and, while access was never seen, a week's "Not now". The
// main model probes again on its own and the card goes as soon as access arrives.

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace korvane {

class AppModel;
class OutlinedCard;
class Refresher;

class AccessNudge : public QWidget {
    Q_OBJECT
public:
    // `openSettings` opens the desktop's permission settings (AppModel's by default).
    explicit AccessNudge(AppModel& model, std::function<void()> openSettings = {}, QWidget* parent = nullptr);

    bool opened() const { return opened_; }
    // A new opening of the popover: the waiting line of an earlier one is gone.
    void startOver();
    // Draws the card for an access state (the model's own at every change).
    void showState(int access);

private:
    void refresh();

    AppModel& model_;
    std::function<void()> openSettings_;
    Refresher* refresher_;
    QVBoxLayout* layout_;
    OutlinedCard* card_;
    bool opened_ = false;
};

}  // namespace korvane
