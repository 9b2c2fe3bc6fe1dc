#pragma once

// The Explorer's Developer page over the explorer's DeveloperModel: a scroll view with
// the loading line, the last action's message, the Idle Projects card, the Git Worktrees,
// Docker Images and iOS Simulators cards when there is something to show, and the line
// naming the tools that are not there. It holds only view state (ticks and pending
// confirmations); every scan and command runs in the model.
//
// Hosting it is one line: `new DeveloperView(explorer.developer())`; the window puts
// refreshAction() into its toolbar while the page is shown.
//
// Every confirmation is a window-modal QMessageBox, a child of the page while it shows,
// with object name "confirm…" (button names "confirm" and "cancel"); it is open exactly
// while its piece of state is set, and closing it clears the state.

#include <QAction>
#include <QMessageBox>
#include <QPointer>
#include <QScrollArea>
#include <QStringList>
#include <QWidget>

#include <functional>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <vector>

#include "cleanup/docker_image.h"
#include "cleanup/worktree.h"
#include "developer/idle_project.h"
#include "developer/worktree_target.h"

class QVBoxLayout;

namespace korvane {

class DeveloperModel;

class DeveloperView : public QWidget {
    Q_OBJECT
public:
    using WorktreeAndRepository = std::pair<Worktree, std::string>;

    explicit DeveloperView(DeveloperModel& model, QWidget* parent = nullptr);

    DeveloperModel& model() const { return model_; }
    // "Refresh" ("Look again"), disabled while the model scans.
    QAction* refreshAction() const { return refresh_; }

    // The tools that are missing, in the order worktrees, Docker.
    QStringList missing() const;

    // ---- View state --------------------------------------------------------------------
    const std::optional<DockerImage>& confirmImage() const { return confirmImage_; }
    void setConfirmImage(std::optional<DockerImage> image);
    bool confirmSimulators() const { return confirmSimulators_; }
    void setConfirmSimulators(bool confirming);
    bool confirmPrune() const { return confirmPrune_; }
    void setConfirmPrune(bool confirming);
    const std::optional<WorktreeAndRepository>& confirmWorktree() const { return confirmWorktree_; }
    void setConfirmWorktree(std::optional<WorktreeAndRepository> worktree);
    const std::set<std::string>& selectedProjects() const { return selectedProjects_; }
    void setSelectedProjects(std::set<std::string> folders);
    const std::set<std::string>& selectedWorktrees() const { return selectedWorktrees_; }
    void setSelectedWorktrees(std::set<std::string> paths);
    const std::optional<std::vector<WorktreeTarget>>& confirmBulkWorktrees() const { return confirmBulkWorktrees_; }
    void setConfirmBulkWorktrees(std::optional<std::vector<WorktreeTarget>> targets);

    // The open confirmation, if any.
    QMessageBox* confirmation() const { return dialog_; }

protected:
    void showEvent(QShowEvent* event) override;

private:
    void rebuild();
    // Opens a confirmation whose one action runs `confirmed`; `closed` runs first
    // however the dialog ends, and clears the state that opened it.
    void confirm(const QString& name, const QString& title, const QString& message, const QString& action,
                 std::function<void()> closed, std::function<void()> confirmed);
    void closeConfirmation();

    DeveloperModel& model_;
    std::optional<DockerImage> confirmImage_;
    bool confirmSimulators_ = false;
    bool confirmPrune_ = false;
    std::optional<WorktreeAndRepository> confirmWorktree_;
    std::set<std::string> selectedProjects_;
    std::set<std::string> selectedWorktrees_;
    std::optional<std::vector<WorktreeTarget>> confirmBulkWorktrees_;

    QAction* refresh_;
    QScrollArea* scroll_;
    QWidget* column_;
    QVBoxLayout* columnLayout_;
    QPointer<QMessageBox> dialog_;
};

}  // namespace korvane
