/*
 * Builds the Developer page from the model's current values and rebuilds the whole column whenever
 * the model reports new results, a loading change or a message. The cards get the page itself:
 * they read the model through it and call back into its setters for ticks and confirmations. Each
 * setConfirm… opens one QMessageBox through confirm(). When that dialog finishes, its handler
 * clears the piece of state through the `closed` callback, then runs the model command if the
 * action button was clicked. confirm() first rejects any dialog still open, so at most one
 * confirmation is tracked at a time.
 */
#include "developer/developer_view.h"

#include <QHBoxLayout>
#include <QMessageBox>
#include <QPushButton>
#include <QShowEvent>
#include <QVBoxLayout>

#include "cleanup/path_display.h"
#include "developer/developer_model.h"
#include "developer/developer_parts_view.h"
#include "developer/docker_images_view.h"
#include "developer/idle_projects_view.h"
#include "developer/simulators_view.h"
#include "developer/worktrees_view.h"
#include "ui/card.h"
#include "ui/confirmation_dialog.h"
#include "ui/icons.h"
#include "ui/layout_clear.h"
#include "ui/loading_line.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

// A symbol and a line of text (callout), the way the page's notes read.
QWidget* note(const QString& symbol, const QString& text, Tone tone, const QString& name) {
    // The label is named "text" so rebuild can find it again and make the message selectable.
    auto* note = new QWidget;
    note->setObjectName(name);
    QHBoxLayout* line = DeveloperParts::row(note, 6);
    // Aligned to the top so the symbol stays beside the first line when the text wraps.
    line->addWidget(new SymbolIcon(symbol, 12, tone), 0, Qt::AlignTop);
    auto* label = new TextLabel(text, TextStyle::callout, tone);
    label->setObjectName(QStringLiteral("text"));
    label->setWordWrap(true);
    line->addWidget(label, 1);
    return note;
}

}  // namespace

DeveloperView::DeveloperView(DeveloperModel& model, QWidget* parent)
    : QWidget(parent),
      model_(model),
      refresh_(new QAction(Icons::icon(QStringLiteral("arrow.clockwise.circle")), QStringLiteral("Refresh"), this)),
      scroll_(new QScrollArea(this)),
      column_(new QWidget),
      columnLayout_(new QVBoxLayout(column_)) {
    setObjectName(QStringLiteral("developerPage"));
    refresh_->setObjectName(QStringLiteral("refresh"));
    refresh_->setToolTip(QStringLiteral("Look again"));
    // Refresh only asks the model to load; rebuild keeps the action disabled while a scan runs.
    connect(refresh_, &QAction::triggered, this, [this] { model_.load(); });
    addAction(refresh_);  // the window's toolbar takes the page's actions

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(scroll_);
    scroll_->setObjectName(QStringLiteral("scroll"));
    scroll_->setFrameShape(QFrame::NoFrame);
    // The column follows the viewport's width, and with the horizontal bar off, wide rows must
    // elide or wrap instead of scrolling sideways.
    scroll_->setWidgetResizable(true);
    scroll_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll_->setWidget(column_);
    columnLayout_->setContentsMargins(20, 20, 20, 20);
    columnLayout_->setSpacing(16);

    // All three signals lead to the same full rebuild, so every card must read what it shows from
    // the model when it is built.
    connect(&model_, &DeveloperModel::resultsChanged, this, &DeveloperView::rebuild);
    connect(&model_, &DeveloperModel::isLoadingChanged, this, &DeveloperView::rebuild);
    connect(&model_, &DeveloperModel::messageChanged, this, &DeveloperView::rebuild);
    // A new age makes other projects or worktrees old: ticks start over and the model
    // looks again.
    connect(&model_, &DeveloperModel::idleDaysChanged, this, [this] {
        // Clearing the ticks already rebuilds once, before the new scan's results arrive.
        setSelectedProjects({});
        model_.load();
    });
    connect(&model_, &DeveloperModel::worktreeDaysChanged, this, [this] {
        setSelectedWorktrees({});
        model_.load();
    });
    // Builds the first content at once, so the page shows its cards before any model signal.
    rebuild();
}

QStringList DeveloperView::missing() const {
    // An empty repository list counts as missing, whatever the reason. A Docker list that is
    // absent (nullopt) counts too, but an empty one does not.
    QStringList missing;
    if (model_.repositories().empty()) missing.push_back(QStringLiteral("no extra git worktrees"));
    if (!model_.dockerImages()) missing.push_back(QStringLiteral("Docker isn't running"));
    // The simulator tool comes with Xcode, which Linux has no way to install: naming it
    // would only be noise.
    return missing;
}

void DeveloperView::showEvent(QShowEvent* event) {
    // Calls the base first. A page with only worktrees or Docker images still counts as having
    // nothing to show, since only idle projects and the simulator list are checked.
    QWidget::showEvent(event);
    // A window restored from minimised shows its page again without the user visiting
    // it: that is no reason for a full scan.
    if (event->spontaneous()) return;
    // Coming back to the page keeps what an earlier scan found; only a page with nothing
    // to show looks (again).
    if (model_.idleProjects().empty() && !model_.simulators()) model_.load();
}

void DeveloperView::rebuild() {
    // Any of the three signals can change isLoading, so the action's state is set on every
    // rebuild.
    refresh_->setEnabled(!model_.isLoading());

    // The keyboard stays on the control it was on, across the rebuild; old content leaves
    // the page at once but is deleted later: this may run inside a click on one of its
    // buttons.
    refillLayout(columnLayout_, [&] {
        // While loading, the cards below still show the model's previous results under this line.
        if (model_.isLoading()) {
            auto* loading =
                new LoadingLine(QStringLiteral("Looking for idle projects, worktrees, Docker images and simulators…"));
            loading->setObjectName(QStringLiteral("loadingLine"));
            columnLayout_->addWidget(loading);
        }
        if (model_.message()) {
            QWidget* message =
                note(QStringLiteral("info.circle"), *model_.message(), Tone::primary, QStringLiteral("message"));
            // Relies on note() naming its label "text"; the message can be selected with the mouse
            // so it can be copied.
            message->findChild<TextLabel*>(QStringLiteral("text"))->setTextInteractionFlags(Qt::TextSelectableByMouse);
            columnLayout_->addWidget(message);
        }
        // The Idle Projects card is always added. Worktrees needs at least one repository. Docker
        // and simulators only need their list present, even when it is empty.
        columnLayout_->addWidget(new Card(new IdleProjectsView(*this)));
        if (!model_.repositories().empty()) columnLayout_->addWidget(new Card(new WorktreesView(*this)));
        if (model_.dockerImages()) columnLayout_->addWidget(new Card(new DockerImagesView(*this)));
        if (model_.simulators()) columnLayout_->addWidget(new Card(new SimulatorsView(*this)));
        const QStringList absent = missing();
        // The missing-tools note is hidden until no scan is running.
        if (!absent.isEmpty() && !model_.isLoading()) {
            columnLayout_->addWidget(note(QStringLiteral("checkmark.circle"),
                                          QStringLiteral("Not on this computer: ") + absent.join(QStringLiteral(" · ")),
                                          Tone::secondary, QStringLiteral("missing")));
        }
        // The stretch keeps the cards at the top when they are shorter than the viewport.
        columnLayout_->addStretch(1);
    });
}

// ---- Confirmations ----------------------------------------------------------------------

void DeveloperView::confirm(const QString& name, const QString& title, const QString& message, const QString& action,
                            std::function<void()> closed, std::function<void()> confirmed) {
    // Rejecting an earlier dialog runs its finished handler synchronously, so its state is cleared
    // before the new dialog replaces dialog_.
    closeConfirmation();
    const ConfirmationDialog asked = ConfirmationDialog::make(this, {title, message, action, true}, name);
    QMessageBox* dialog = asked.dialog;
    QPushButton* yes = asked.action;
    dialog_ = dialog;
    connect(dialog, &QMessageBox::finished, this, [this, dialog, yes, closed, confirmed] {
        // Read before the dialog is disconnected and deleted. Only the action button counts, so
        // cancel, Escape or a reject from closeConfirmation all give false.
        const bool accepted = dialog->clickedButton() == yes;
        // A finished dialog answers to nothing more, even before it is deleted.
        dialog->disconnect(this);
        // Clearing the name means a lookup such as "confirmImage" no longer finds this dying
        // dialog before deleteLater runs.
        dialog->setObjectName(QString());
        // The guard leaves a newer dialog tracked; closeConfirmation has already set dialog_ to
        // null before rejecting.
        if (dialog_ == dialog) dialog_ = nullptr;
        // Deleted later because this runs inside the dialog's own finished signal.
        dialog->deleteLater();
        // The state is cleared before the command starts, so a command that triggers a rebuild
        // sees no pending confirmation.
        closed();
        if (accepted) confirmed();
    });
    // open() shows the window-modal dialog and returns at once; the answer arrives only through
    // finished.
    dialog->open();
}

void DeveloperView::closeConfirmation() {
    if (!dialog_) return;
    QMessageBox* dialog = dialog_;
    // Cleared before reject so the finished handler does not treat this dialog as the current one.
    dialog_ = nullptr;
    // Closing answers "cancel": the state that opened it is cleared by its own handler.
    dialog->reject();
}

void DeveloperView::setConfirmImage(std::optional<DockerImage> image) {
    // With no image, the dialog is closed only if an image confirmation is pending, so clearing
    // never closes another kind of dialog.
    if (!image) {
        if (confirmImage_) closeConfirmation();
        confirmImage_.reset();
        return;
    }
    confirm(
        QStringLiteral("confirmImage"), QStringLiteral("Remove this Docker image?"),
        DockerImagesView::removeMessage(*image), QStringLiteral("Remove Image"), [this] { confirmImage_.reset(); },
        [this, image = *image] { model_.removeImage(image); });
    // Set after confirm(), since confirm() may reject an earlier image dialog whose `closed`
    // callback resets this same member.
    confirmImage_ = std::move(image);
}

void DeveloperView::setConfirmSimulators(bool confirming) {
    if (!confirming) {
        if (confirmSimulators_) closeConfirmation();
        confirmSimulators_ = false;
        return;
    }
    // The title's count is taken now from the model; an open dialog does not follow later changes.
    confirm(
        QStringLiteral("confirmSimulators"), SimulatorsView::deleteTitle(SimulatorsView::unavailableCount(model_)),
        SimulatorsView::deleteMessage(), QStringLiteral("Delete Simulators"), [this] { confirmSimulators_ = false; },
        [this] { model_.deleteUnavailableSimulators(); });
    confirmSimulators_ = true;
}

void DeveloperView::setConfirmPrune(bool confirming) {
    if (!confirming) {
        if (confirmPrune_) closeConfirmation();
        confirmPrune_ = false;
        return;
    }
    confirm(
        QStringLiteral("confirmPrune"), QStringLiteral("Remove all untagged Docker images?"),
        DockerImagesView::pruneMessage(), QStringLiteral("Remove Images"), [this] { confirmPrune_ = false; },
        [this] { model_.pruneDanglingImages(); });
    confirmPrune_ = true;
}

void DeveloperView::setConfirmWorktree(std::optional<WorktreeAndRepository> worktree) {
    if (!worktree) {
        if (confirmWorktree_) closeConfirmation();
        confirmWorktree_.reset();
        return;
    }
    confirm(
        QStringLiteral("confirmWorktree"), QStringLiteral("Remove this worktree?"),
        WorktreesView::singleMessage(PathDisplay::tilde(worktree->first.path, model_.home())),
        QStringLiteral("Remove Worktree"), [this] { confirmWorktree_.reset(); },
        [this, chosen = *worktree] { model_.removeWorktree(chosen.first, chosen.second); });
    confirmWorktree_ = std::move(worktree);
}

void DeveloperView::setConfirmBulkWorktrees(std::optional<std::vector<WorktreeTarget>> targets) {
    if (!targets) {
        if (confirmBulkWorktrees_) closeConfirmation();
        confirmBulkWorktrees_.reset();
        return;
    }
    // Title and action wording follow the number of targets; the message carries the bytes
    // WorktreesView::bytes adds up for them.
    confirm(
        QStringLiteral("confirmBulkWorktrees"), WorktreesView::bulkTitle(targets->size()),
        WorktreesView::bulkMessage(WorktreesView::bytes(model_, *targets)), WorktreesView::bulkAction(targets->size()),
        [this] { confirmBulkWorktrees_.reset(); },
        [this, chosen = *targets] {
            // Ticks are cleared before the removals start; this also rebuilds the page.
            setSelectedWorktrees({});
            model_.removeWorktrees(chosen);
        });
    confirmBulkWorktrees_ = std::move(targets);
}

// ---- Ticks ------------------------------------------------------------------------------

void DeveloperView::setSelectedProjects(std::set<std::string> folders) {
    // Every tick change rebuilds the whole column.
    selectedProjects_ = std::move(folders);
    rebuild();
}

void DeveloperView::setSelectedWorktrees(std::set<std::string> paths) {
    selectedWorktrees_ = std::move(paths);
    rebuild();
}

}  // namespace korvane
