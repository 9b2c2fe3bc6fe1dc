#pragma once

// The view state the parts of one popover share: which row's own clean confirmation is
// open (at most one), which rows are ticked for a batch clean, and whether the selection
// bar asks for confirmation. It lives as long as its popover and is never stored, so a
// popover built anew starts with nothing ticked.

#include <QObject>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "app/category_row.h"

namespace korvane {

class PopoverState : public QObject {
    Q_OBJECT
public:
    explicit PopoverState(QObject* parent = nullptr) : QObject(parent) {}

    const std::optional<std::string>& confirming() const { return confirming_; }
    void setConfirming(std::optional<std::string> id);

    const std::set<std::string>& selection() const { return selection_; }
    void setSelection(std::set<std::string> selection);
    void toggle(const std::string& id);

    bool confirmingBatch() const { return confirmingBatch_; }
    void setConfirmingBatch(bool on);

    // The ticked rows that a batch would clean now, in the rows' order: size known and
    // above zero, no clean running, not a category that cleans alone. Ids that do not
    // qualify stay ticked but do not count.
    static std::vector<CategoryRow> selectedRows(const std::vector<CategoryRow>& rows,
                                                 const std::set<std::string>& selection);

signals:
    void confirmingChanged();
    void selectionChanged();
    void confirmingBatchChanged();

private:
    std::optional<std::string> confirming_;
    std::set<std::string> selection_;
    bool confirmingBatch_ = false;
};

}  // namespace korvane
