#pragma once

// The Clean tab's content, top to bottom: the access card (while access is missing), the
// usage question (until answered), the Trash card or the last Trash result, the free-up
// card, "Measuring caches…" or "Nothing to clean." while there are no rows, and the clean
// list. The free-up card and the list stay alive while the cards above come and go, so
// the chosen goal and the open folds survive.

#include <QWidget>

#include <functional>

class QVBoxLayout;

namespace korvane {

class AccessNudge;
class AppModel;
class CleanList;
class FreeUpCard;
class PopoverState;
class Refresher;
class TrashCard;
class UsageQuestionCard;

class CleanTab : public QWidget {
    Q_OBJECT
public:
    struct Services {
        std::function<void()> openTrash;           // the Trash folder in the file manager
        std::function<void()> openAccessSettings;  // the desktop's permission settings
    };

    CleanTab(AppModel& model, PopoverState& state, Services services, QWidget* parent = nullptr);

    CleanList* cleanList() const { return list_; }
    FreeUpCard* freeUpCard() const { return freeUp_; }
    void refreshNow();
    // A new opening of the popover: the cards start as if built anew.
    void startOver();

private:
    void refresh();

    AppModel& model_;
    Services services_;
    Refresher* refresher_;
    AccessNudge* nudge_ = nullptr;
    UsageQuestionCard* usage_ = nullptr;
    QWidget* trashCard_ = nullptr;
    TrashCard* trash_ = nullptr;
    QWidget* trashMessage_ = nullptr;
    QWidget* emptyLine_ = nullptr;
    FreeUpCard* freeUp_;
    CleanList* list_;
    QVBoxLayout* top_;
};

}  // namespace korvane
