/*
 * Builds the free-up card's content inside an accent-outlined card. Whenever the model reports a
 * plan or scanning change, it rebuilds that content through a Refresher. Each refresh() clears the
 * column and builds it again: the header with the goal picker and "Make Plan", the plan's
 * candidates grouped by tier with tick boxes, then the note, "Cancel" and "Free up …". Under those
 * come a spinner while a plan is applied and the plan message with an optional Undo. The ticks,
 * the plan and the messages are all read from AppModel and written back to it. goal_ is the only
 * value the card keeps across rebuilds, and the picker is set from it each time.
 */
#include "popover/free_up_card.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "cleanup/byte_format.h"
#include "popover/outlined_card.h"
#include "popover/refresher.h"
#include "popover/text_button.h"
#include "ui/layout_clear.h"
#include "ui/prominent_button.h"
#include "ui/spinner.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// One picker entry: its title and its goal in gigabytes, where nullopt means "Everything".
struct Goal {
    const char* title;
    std::optional<std::int64_t> gigabytes;
};
// The picker's item index is the index into this array. For example, index 1 gives 10, which
// matches the default goal_ and selects "10 GB".
const Goal goals[] = {{"5 GB", 5}, {"10 GB", 10}, {"20 GB", 20}, {"50 GB", 50}, {"Everything", std::nullopt}};

// The note beside the plan's buttons: it wraps, and keeps at least the height its lines
// take at the width it is given, so no line is cut off.
class PlanNote : public TextLabel {
public:
    using TextLabel::TextLabel;

protected:
    void resizeEvent(QResizeEvent* event) override {
        TextLabel::resizeEvent(event);
        // heightForWidth gives the wrapped height at the current width. Making that the minimum
        // keeps the layout from squeezing the note shorter than its text.
        const int lines = heightForWidth(width());
        // heightForWidth returns a non-positive value when it has no answer, and such a value is
        // ignored. Comparing first avoids setting an unchanged minimum again.
        if (lines > 0 && lines != minimumHeight()) setMinimumHeight(lines);
    }
};

}  // namespace

FreeUpCard::FreeUpCard(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("freeUpCard"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    auto* content = Layouts::column(8);
    layout_ = static_cast<QVBoxLayout*>(content->layout());
    // The card is built once; refresh() only replaces what is inside layout_.
    outer->addWidget(new OutlinedCard(content, Tone::accent, 0.55));
    refresher_ = new Refresher(this, [this] { refresh(); });
    const auto request = [this] { refresher_->request(); };
    connect(&model_, &AppModel::planChanged, this, request);
    connect(&model_, &AppModel::scanningChanged, this, request);
    refresh();
}

void FreeUpCard::refreshNow() {
    refresher_->refreshNow();
}

void FreeUpCard::refresh() {
    refillLayout(layout_, [&] {
        // While a scan or a plan is running, "Make Plan" is disabled.
        const bool busy = model_.isScanning() || model_.isApplyingPlan();

        auto* header = Layouts::row(8);
        auto* headerLayout = static_cast<QHBoxLayout*>(header->layout());
        auto* label = Layouts::row(6);
        label->layout()->addWidget(new SymbolIcon(QStringLiteral("wand.and.stars"),
                                                  TypeScale::referenceSize(TextStyle::headline), Tone::accent));
        auto* heading = new TextLabel(QStringLiteral("Free Up Space"), TextStyle::headline);
        // The title keeps its whole width; the goal picker gives way when the list's scroll bar
        // takes room.
        heading->setMinimumWidth(heading->sizeHint().width());
        label->layout()->addWidget(heading);
        headerLayout->addWidget(label);
        headerLayout->addStretch(1);
        picker_ = new QComboBox;
        picker_->setObjectName(QStringLiteral("goalPicker"));
        picker_->setAccessibleName(QStringLiteral("Goal"));
        picker_->setMinimumWidth(TypeScale::pixels(88));
        picker_->setMaximumWidth(TypeScale::pixels(110));
        picker_->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        for (const Goal& goal : goals) {
            picker_->addItem(QString::fromLatin1(goal.title));
            // The optional comparison also matches nullopt to "Everything". The index-change
            // handler is connected only after this loop, so the index changes made by addItem and
            // setCurrentIndex do not overwrite goal_.
            if (goal.gigabytes == goal_) picker_->setCurrentIndex(picker_->count() - 1);
        }
        connect(picker_, &QComboBox::currentIndexChanged, this, [this](int index) {
            // A negative index, as after the picker is cleared, leaves goal_ unchanged.
            if (index >= 0 && index < static_cast<int>(std::size(goals))) goal_ = goals[index].gigabytes;
        });
        headerLayout->addWidget(picker_);
        auto* make = new ProminentButton(QStringLiteral("Make Plan"));
        make->setObjectName(QStringLiteral("makePlan"));
        make->setEnabled(!busy);
        // goal_ is read when the button is clicked, so the latest pick is used.
        connect(make, &QPushButton::clicked, this, [this] { model_.makePlan(goal_); });
        headerLayout->addWidget(make);
        layout_->addWidget(header);

        const auto& plan = model_.plan();
        if (!plan.empty()) {
            // Tiers come in the order of allPlanTiers. For each tier the whole plan is scanned,
            // and a caption is added before the tier's first candidate, so a tier with no
            // candidates gets no caption.
            for (const PlanTier tier : allPlanTiers) {
                bool captioned = false;
                for (const auto& candidate : plan) {
                    if (candidate.tier != tier) continue;
                    if (!captioned) {
                        auto* caption =
                            new TextLabel(qt(std::string(title(tier))), TextStyle::caption, Tone::secondary);
                        caption->setTextStyle(TextStyle::caption, QFont::Bold);
                        layout_->addWidget(caption);
                        captioned = true;
                    }
                    auto* row = Layouts::row(8);
                    auto* rowLayout = static_cast<QHBoxLayout*>(row->layout());
                    auto* box = new QCheckBox;
                    box->setObjectName(QStringLiteral("candidate"));
                    box->setProperty("candidateID", qt(candidate.id));
                    box->setAccessibleName(qt(candidate.title));
                    // The tick comes from the model's selection, so a rebuild shows the same
                    // ticks.
                    box->setChecked(model_.planSelection().contains(candidate.id));
                    // The id is captured by value. Each toggle copies the model's selection, adds
                    // or removes this id, and writes the whole set back.
                    connect(box, &QCheckBox::toggled, this, [this, id = candidate.id](bool on) {
                        auto selection = model_.planSelection();
                        if (on) {
                            selection.insert(id);
                        } else {
                            selection.erase(id);
                        }
                        model_.setPlanSelection(std::move(selection));
                    });
                    rowLayout->addWidget(box, 0, Qt::AlignTop);
                    auto* words = Layouts::column(1);
                    auto* name = new TextLabel(qt(candidate.title));
                    name->setElideMiddle(true);
                    words->layout()->addWidget(name);
                    auto* reason = new TextLabel(qt(candidate.reason), TextStyle::caption2, Tone::secondary);
                    reason->setMaxLines(2);
                    words->layout()->addWidget(reason);
                    rowLayout->addWidget(words, 1);
                    rowLayout->addWidget(
                        new TextLabel(qt(ByteFormat::longText(candidate.bytes)), TextStyle::caption, Tone::secondary),
                        0, Qt::AlignTop);
                    layout_->addWidget(row);
                }
            }
            auto* actions = Layouts::row(8);
            auto* actionsLayout = static_cast<QHBoxLayout*>(actions->layout());
            auto* note = new PlanNote(
                QStringLiteral("Caches are deleted (they rebuild); files go to the Trash and can be undone."),
                TextStyle::caption2, Tone::secondary);
            note->setObjectName(QStringLiteral("planNote"));
            note->setWordWrap(true);
            actionsLayout->addWidget(note, 1);
            auto* cancel = new QPushButton(QStringLiteral("Cancel"));
            cancel->setObjectName(QStringLiteral("cancelPlan"));
            connect(cancel, &QPushButton::clicked, this, [this] { model_.makePlanCancel(); });
            actionsLayout->addWidget(cancel);
            auto* apply =
                new ProminentButton(QStringLiteral("Free up ") + qt(ByteFormat::longText(model_.plannedBytes())));
            apply->setObjectName(QStringLiteral("applyPlan"));
            // Only ticked ids that belong to the current plan count. With plan {A, B} and
            // selection {C}, the button stays disabled.
            bool anyTicked = false;
            for (const auto& candidate : plan) anyTicked = anyTicked || model_.planSelection().contains(candidate.id);
            // The button is also disabled while a plan is being applied.
            apply->setEnabled(anyTicked && !model_.isApplyingPlan());
            connect(apply, &QPushButton::clicked, this, [this] { model_.applyPlan(); });
            actionsLayout->addWidget(apply);
            layout_->addWidget(actions);
        }
        if (model_.isApplyingPlan()) layout_->addWidget(new Spinner(14), 0, Qt::AlignLeft);
        if (model_.planMessage()) {
            auto* line = Layouts::row(6);
            auto* lineLayout = static_cast<QHBoxLayout*>(line->layout());
            auto* message = new TextLabel(qt(*model_.planMessage()), TextStyle::caption, Tone::secondary);
            message->setObjectName(QStringLiteral("planMessage"));
            message->setWordWrap(true);
            lineLayout->addWidget(message, 1);
            // Undo appears only when the model says the last plan can be undone.
            if (model_.canUndoPlan()) {
                auto* undo = new TextButton(QStringLiteral("Undo"), TextStyle::caption);
                undo->setObjectName(QStringLiteral("undoPlan"));
                connect(undo, &QPushButton::clicked, this, [this] { model_.undoPlan(); });
                lineLayout->addWidget(undo, 0, Qt::AlignTop);
            }
            layout_->addWidget(line);
        }
    });
}

}  // namespace korvane
