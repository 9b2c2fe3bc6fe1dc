/*
 * Holds one popover's shared view state. Each setter stores the new value and emits its signal
 * only when the value actually changes, so listeners never react to repeats. `toggle` goes through
 * `setSelection`, so a toggle emits the same selection signal. `selectedRows` is a pure filter
 * over the given rows.
 */
#include "popover/popover_state.h"

namespace korvane {

void PopoverState::setConfirming(std::optional<std::string> id) {
    // An equal value, including two empty optionals, changes nothing and emits nothing.
    if (confirming_ == id) return;
    confirming_ = std::move(id);
    emit confirmingChanged();
}

void PopoverState::setSelection(std::set<std::string> selection) {
    if (selection_ == selection) return;
    selection_ = std::move(selection);
    emit selectionChanged();
}

void PopoverState::toggle(const std::string& id) {
    auto selection = selection_;
    // erase returns 0 when the id was not ticked; in that case it is inserted instead.
    if (!selection.erase(id)) selection.insert(id);
    setSelection(std::move(selection));
}

void PopoverState::setConfirmingBatch(bool on) {
    if (confirmingBatch_ == on) return;
    confirmingBatch_ = on;
    emit confirmingBatchChanged();
}

std::vector<CategoryRow> PopoverState::selectedRows(const std::vector<CategoryRow>& rows,
                                                    const std::set<std::string>& selection) {
    std::vector<CategoryRow> selected;
    for (const auto& row : rows) {
        // Walks `rows`, not the set, so the result keeps the rows' order.
        if (selection.contains(row.id()) && row.canClean() && !row.category.cleansAlone()) selected.push_back(row);
    }
    return selected;
}

}  // namespace korvane
