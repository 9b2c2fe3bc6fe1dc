#pragma once

// One row of the clean list: its batch state (tick box, a clock while queued, a spinner
// while cleaning), the category's badge, name and size, and for the categories that are
// cleaned alone their own "Clean" or "Choose…" button. Below it the last clean's result
// with Undo and a two-step Empty Trash, and, while the row confirms, the panel that says
// what goes and offers "Delete Now", "Move to Trash" and "Cancel" (with the checklist of a
// pick list).
//
// The row shows only its inputs and calls only its actions; the clean list binds both to
// the main model and the popover's state. setInputs() rebuilds the row only when
// something it shows changed, so a batch that moves from row to row repaints two rows.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "app/category_row.h"

class QVBoxLayout;

namespace korvane {

class CategoryRowView : public QWidget {
    Q_OBJECT
public:
    struct Inputs {
        CategoryRow row;
        bool isConfirming = false;
        std::optional<std::vector<PickRow>> picks;  // present for a pick list
        std::int64_t selectedBytes = 0;
        std::optional<bool> isSelected;  // absent for a category that cleans alone
        bool isQueued = false;
        std::string home;  // paths are shown with it as "~"

        bool operator==(const Inputs&) const = default;
    };

    struct Actions {
        std::function<void(const std::string& url)> onTogglePick;
        std::function<void(bool)> onSelectAllPicks;
        std::function<void()> onClean;
        std::function<void()> onCancel;
        std::function<void(CleanMode)> onConfirm;
        std::function<void()> onUndo;
        std::function<void()> onEmptyTrash;
        std::function<void()> onToggleSelect;
    };

    CategoryRowView(Inputs inputs, Actions actions, QWidget* parent = nullptr);

    const Inputs& inputs() const { return inputs_; }
    void setInputs(Inputs inputs);
    bool confirmingEmpty() const { return confirmingEmpty_; }

    // How far in the row's name starts after its badge, without a tick box in front:
    // where the dividers between rows and a row's confirmation start. The badge grows
    // with the desktop's font, and this with it.
    static int badgeColumn();

    // True when a pick list has no ticked pick (an empty list included).
    static bool nothingSelected(const std::optional<std::vector<PickRow>>& picks);
    // What the confirmation's title names: the ticked picks' size, or the row's size.
    static QString amountToRemove(const Inputs& inputs);

private:
    static constexpr double badgePoints = 22;
    static constexpr int lineSpacing = 10;

    void rebuild();
    QWidget* mainLine();
    QWidget* resultLine();
    QWidget* confirmPanel();
    QWidget* checklist(const std::vector<PickRow>& picks);

    Inputs inputs_;
    Actions actions_;
    bool confirmingEmpty_ = false;
    QVBoxLayout* layout_;
};

}  // namespace korvane
