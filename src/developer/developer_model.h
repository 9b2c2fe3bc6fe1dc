#pragma once

// The model behind the Explorer's Developer page. One background scan (DeveloperScan)
// gathers idle projects' build folders, repositories with extra worktrees, the
// simulator tool's devices and docker's images; the model publishes them together, holds
// the page's two age settings and carries out the page's actions. Build folders only go
// onto the explorer's Cleanup List; everything else is removed by the developers' own
// tools (git, docker, the simulator tool), never forced, and each of those actions ends
// with a new scan. The outcome of the last action is one sentence in `message`.
//
// It lives on the main thread. The explorer creates it on first use and links itself
// weakly, to lend its index and its Cleanup List. Operations that wait for background
// work take an optional `done`, called on the main thread when they have finished.

#include <QObject>
#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "cleanup/docker_image.h"
#include "cleanup/simulator_device.h"
#include "cleanup/worktree.h"
#include "developer/developer_tools.h"
#include "developer/idle_project.h"
#include "developer/repository_worktrees.h"
#include "developer/worktree_target.h"
#include "platform/date.h"

namespace korvane {

class ExplorerModel;

class DeveloperModel : public QObject {
    Q_OBJECT
public:
    using Done = std::function<void()>;

    // `home`: the folder whose code folders are scanned; empty means the current user's.
    explicit DeveloperModel(std::string home = {}, DeveloperTools tools = {}, QObject* parent = nullptr);

    // ---- Published: the last scan, replaced as a whole (resultsChanged) ---------------
    const std::vector<IdleProject>& idleProjects() const { return result_.idleProjects; }
    const std::optional<std::vector<SimulatorDevice>>& simulators() const { return result_.simulators; }
    const std::map<std::string, std::int64_t>& simulatorSizes() const { return result_.simulatorSizes; }
    const std::optional<std::vector<DockerImage>>& dockerImages() const { return result_.dockerImages; }
    const std::vector<RepositoryWorktrees>& repositories() const { return result_.repositories; }
    const std::map<std::string, std::int64_t>& worktreeSizes() const { return result_.worktreeSizes; }
    const std::map<std::string, Date>& worktreeActivity() const { return result_.worktreeActivity; }
    const std::set<std::string>& worktreesWithChanges() const { return result_.worktreesWithChanges; }
    const std::set<std::string>& worktreesUnanswered() const { return result_.worktreesUnanswered; }

    // ---- Published: settings and state ----------------------------------------------
    // Days without activity after which a worktree counts as old (30 at first).
    int worktreeDays() const { return worktreeDays_; }
    void setWorktreeDays(int days);
    bool isLoading() const { return isLoading_; }
    // The last action's outcome; none until the first action. Scans leave it alone.
    const std::optional<QString>& message() const { return message_; }
    // Days without a touch after which a project counts as idle (90 at first).
    int idleDays() const { return idleDays_; }
    void setIdleDays(int days);

    const std::string& home() const { return home_; }
    // The explorer that made this model; none once it is gone.
    ExplorerModel* explorer() const;
    void setExplorer(ExplorerModel* explorer);
    bool reloadWanted() const { return reloadWanted_; }
    Date now() const { return tools_.clock(); }

    // The old worktrees without changes, for "Tick all old worktrees"; follows the
    // current worktreeDays at once, the changes as of the last scan.
    std::vector<WorktreeTarget> staleWorktrees() const;

    // One full rescan. While one runs, only asks it for one more pass afterwards.
    void load(Done done = {});

    // ---- Actions -----------------------------------------------------------------------
    // Puts every build folder of the projects on the Cleanup List (nothing is removed yet).
    void cleanIdleProjects(const std::vector<IdleProject>& projects);
    void deleteUnavailableSimulators(Done done = {});
    void removeImage(const DockerImage& image, Done done = {});
    void pruneDanglingImages(Done done = {});
    void pruneWorktrees(const std::string& repository, Done done = {});
    // Tries every target; a refusal of one does not stop the others.
    void removeWorktrees(const std::vector<WorktreeTarget>& targets, Done done = {});
    void removeWorktree(const Worktree& worktree, const std::string& repository, Done done = {});

signals:
    // The eight scan results, assigned together.
    void resultsChanged();
    void isLoadingChanged();
    void messageChanged();
    void idleDaysChanged();
    void worktreeDaysChanged();

private:
    template <class Work, class Then>
    void inBackground(Work work, Then then);
    // Runs a tool's command, shows its outcome and rescans.
    void runTool(std::function<ShellResult()> command, std::function<QString(const ShellResult&)> describe, Done done);
    void setMessage(QString message);
    void setIsLoading(bool loading);

    std::string home_;
    DeveloperTools tools_;
    DeveloperScan::Result result_;
    int worktreeDays_ = 30;
    bool isLoading_ = false;
    std::optional<QString> message_;
    int idleDays_ = 90;
    QPointer<ExplorerModel> explorer_;
    bool reloadWanted_ = false;
};

}  // namespace korvane
