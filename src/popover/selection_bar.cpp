/*
 * Renders the Clean tab's batch bar from the model's rows and the shared selection and
 * confirmation state. Row changes, selection changes and confirmation changes all go through one
 * handler. That handler updates the has-selection signal at once and asks the Refresher for a
 * deferred rebuild. Each rebuild empties the layout and fills it with either the summary line or
 * the confirmation. The confirmation's two clean buttons lead to cleanSelected, which forms the
 * batch from the rows at that moment and hands it to the model.
 */
#include "popover/selection_bar.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "cleanup/byte_format.h"
#include "popover/popover_state.h"
#include "popover/refresher.h"
#include "popover/text_button.h"
#include "ui/byte_text.h"
#include "ui/divider.h"
#include "ui/keyboard_focus.h"
#include "ui/layout_clear.h"
#include "ui/prominent_button.h"
#include "ui/text_label.h"
#include "ui/view_place.h"

namespace korvane {

namespace {

// Sums the rows' sizes; a row whose size is unknown adds nothing.
std::int64_t total(const std::vector<CategoryRow>& rows) {
    std::int64_t sum = 0;
    for (const auto& row : rows) sum += row.bytes.value_or(0);
    return sum;
}

}  // namespace

SelectionBar::SelectionBar(AppModel& model, PopoverState& state, QWidget* parent)
    : QWidget(parent), model_(model), state_(state) {
    setObjectName(QStringLiteral("selectionBar"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(16, 0, 16, 10);
    layout_->setSpacing(8);
    refresher_ = new Refresher(this, [this] { refresh(); });
    const auto request = [this] {
        // Whether the bar shows follows at once; its words at the next turn.
        const bool has = hasSelection();
        // Losing the whole selection also ends any confirmation, so ticking rows again starts from
        // the summary, not from the confirm step.
        if (!has) state_.setConfirmingBatch(false);
        // hasSelectionChanged fires only on a real change; for example, going from two ticked rows
        // to one emits nothing.
        if (has != hadSelection_) {
            hadSelection_ = has;
            emit hasSelectionChanged(has);
        }
        refresher_->request();
    };
    connect(&model_, &AppModel::rowsChanged, this, request);
    connect(&state_, &PopoverState::selectionChanged, this, request);
    connect(&state_, &PopoverState::confirmingBatchChanged, this, request);
    // Read after the connections and before the first refresh, so the first handled change is
    // compared with the state at construction. That first refresh runs synchronously, so the bar
    // is already filled when it is first shown.
    hadSelection_ = hasSelection();
    refresh();
}

bool SelectionBar::hasSelection() const {
    return !PopoverState::selectedRows(model_.rows(), state_.selection()).empty();
}

SelectionBar::Batch SelectionBar::batch(const std::vector<CategoryRow>& rows, const std::set<std::string>& selection,
                                        CleanMode mode) {
    Batch batch;
    // Every selected row leaves the selection, but with moveToTrash a Docker row is kept out of
    // ids. For example, ticked A, Docker, B moved to Trash gives ids A, B, and all three are
    // unticked.
    for (const auto& row : PopoverState::selectedRows(rows, selection)) {
        batch.leavesSelection.insert(row.id());
        if (mode == CleanMode::moveToTrash && row.category.isDocker) continue;
        batch.ids.push_back(row.id());
    }
    return batch;
}

QString SelectionBar::trashToolTip(bool holdsDocker) {
    QString tip = QStringLiteral("Can be undone, but frees no space until you empty the Trash");
    if (holdsDocker) tip += QStringLiteral(". Docker is skipped: it can only be deleted.");
    return tip;
}

QString SelectionBar::confirmationTitle(std::size_t count, std::int64_t bytes) {
    return QStringLiteral("Clean ") + countedText(static_cast<std::int64_t>(count), "item") +
           QStringLiteral(" and free ") + sizeText(bytes) + QStringLiteral("?");
}

void SelectionBar::cleanSelected(CleanMode mode) {
    // A second press, or a press after the confirmation closed, does nothing.
    if (!state_.confirmingBatch()) return;
    state_.setConfirmingBatch(false);
    // Read the rows now: what can be cleaned is decided at the click, not at the tick.
    const Batch chosen = batch(model_.rows(), state_.selection(), mode);
    auto selection = state_.selection();
    // Only rows the batch accounted for are unticked; ids that are still selected but match none
    // of the current rows stay in the selection.
    for (const auto& id : chosen.leavesSelection) selection.erase(id);
    state_.setSelection(std::move(selection));
    // The selection is set before cleanBatch is called, so the cleaned rows are already unticked
    // when the model starts.
    model_.cleanBatch(chosen.ids, mode);
}

void SelectionBar::refreshNow() {
    refresher_->refreshNow();
}

void SelectionBar::refresh() {
    // The list above the bar stays where it is while the bar's words change.
    refillLayout(layout_, [this] { refill(); });
}

void SelectionBar::refill() {
    const auto rows = PopoverState::selectedRows(model_.rows(), state_.selection());
    // With nothing selected the bar is left empty, which matches what hasSelection reports to the
    // popover.
    if (rows.empty()) return;
    const std::int64_t bytes = total(rows);
    layout_->addWidget(new Divider);
    // One of two layouts is built here: the summary with Clear and Clean…, or, once
    // confirmingBatch is set, the confirmation.
    if (!state_.confirmingBatch()) {
        auto* line = Layouts::row(8);
        auto* layout = static_cast<QHBoxLayout*>(line->layout());
        auto* summary = new TextLabel(QString::number(rows.size()) + QStringLiteral(" selected · ") + sizeText(bytes),
                                      TextStyle::callout);
        summary->setObjectName(QStringLiteral("selectionSummary"));
        layout->addWidget(summary);
        auto* clear = new TextButton(QStringLiteral("Clear"), TextStyle::callout);
        clear->setObjectName(QStringLiteral("clearSelection"));
        connect(clear, &QPushButton::clicked, this, [this] { state_.setSelection({}); });
        layout->addWidget(clear);
        layout->addStretch(1);
        auto* clean = new ProminentButton(QStringLiteral("Clean…"));
        clean->setObjectName(QStringLiteral("cleanSelection"));
        // Clean… only sets the shared confirmation flag; the handler connected in the constructor
        // then schedules the rebuild into the confirmation.
        connect(clean, &QPushButton::clicked, this, [this] { state_.setConfirmingBatch(true); });
        layout->addWidget(clean);
        layout_->addWidget(line);
        return;
    }
    // This only decides the Trash tooltip's wording; which Docker rows are skipped is decided
    // again in batch() at the click.
    const bool holdsDocker =
        std::any_of(rows.begin(), rows.end(), [](const CategoryRow& row) { return row.category.isDocker; });
    auto* title = new TextLabel(confirmationTitle(rows.size(), bytes), TextStyle::callout);
    title->setTextStyle(TextStyle::callout, QFont::DemiBold);
    title->setObjectName(QStringLiteral("batchTitle"));
    layout_->addWidget(title);
    auto* why = new TextLabel(
        QStringLiteral(
            "These are caches: apps and tools download or rebuild them when needed, so they're deleted rather "
            "than kept in the Trash, where they'd still take up space."),
        TextStyle::caption, Tone::secondary);
    why->setWordWrap(true);
    layout_->addWidget(why);
    auto* line = Layouts::row(8);
    auto* layout = static_cast<QHBoxLayout*>(line->layout());
    auto* cancel = new QPushButton(QStringLiteral("Cancel"));
    cancel->setObjectName(QStringLiteral("cancelBatch"));
    ViewPlace::markCancel(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] { state_.setConfirmingBatch(false); });
    layout->addWidget(cancel);
    auto* toTrash = new TextButton(QStringLiteral("Move to Trash instead"), TextStyle::caption);
    toTrash->setObjectName(QStringLiteral("batchToTrash"));
    toTrash->setToolTip(trashToolTip(holdsDocker));
    connect(toTrash, &QPushButton::clicked, this, [this] { cleanSelected(CleanMode::moveToTrash); });
    layout->addWidget(toTrash);
    layout->addStretch(1);
    auto* clean = new ProminentButton(QStringLiteral("Clean · free ") + sizeText(bytes));
    clean->setObjectName(QStringLiteral("batchClean"));
    connect(clean, &QPushButton::clicked, this, [this] { cleanSelected(CleanMode::deleteNow); });
    layout->addWidget(clean);
    KeyboardFocus::setDefaultAction(clean);
    layout_->addWidget(line);
}

}  // namespace korvane
