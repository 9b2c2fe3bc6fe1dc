#pragma once

// The bar under the Clean tab while rows are ticked: "3 selected · 2.4 GB" with Clear
// and "Clean…", then the confirmation that says what a batch frees and offers the clean
// itself (deleting, the default button) or "Move to Trash instead" (Docker is then left
// out: it can only be deleted).
//
// The batch is formed at the moment of the click from the rows as they are then: a row
// that started cleaning, was emptied or lost its size since it was ticked stays ticked
// but is not cleaned.

#include <QWidget>

#include <set>
#include <string>
#include <vector>

#include "app/category_row.h"

class QVBoxLayout;

namespace korvane {

class AppModel;
class PopoverState;
class Refresher;

class SelectionBar : public QWidget {
    Q_OBJECT
public:
    SelectionBar(AppModel& model, PopoverState& state, QWidget* parent = nullptr);

    struct Batch {
        std::vector<std::string> ids;           // cleaned, in row order
        std::set<std::string> leavesSelection;  // unticked: the batch and any skipped Docker rows
    };
    static Batch batch(const std::vector<CategoryRow>& rows, const std::set<std::string>& selection, CleanMode mode);

    // The tooltip of "Move to Trash instead".
    static QString trashToolTip(bool holdsDocker);
    static QString confirmationTitle(std::size_t count, std::int64_t bytes);

    // Whether the bar has anything to show (the popover hides it otherwise).
    bool hasSelection() const;
    // The batch clean behind the two clean buttons; does nothing unless confirming.
    void cleanSelected(CleanMode mode);
    void refreshNow();

signals:
    void hasSelectionChanged(bool has);

private:
    void refresh();
    void refill();

    AppModel& model_;
    PopoverState& state_;
    Refresher* refresher_;
    QVBoxLayout* layout_;
    bool hadSelection_ = false;
};

}  // namespace korvane
