#include "developer/developer_model.h"

#include <QCoreApplication>
#include <QDir>
#include <QMetaObject>
#include <QThreadPool>

#include <memory>
#include <utility>

#include "cleanup/byte_format.h"
#include "cleanup/counted.h"
#include "cleanup/docker_images.h"
#include "cleanup/path_display.h"
#include "cleanup/tool_output.h"
#include "explorer/explorer_model.h"
#include "platform/path_parts.h"
#include "system/background_qt.h"

namespace korvane {

namespace {

QString text(const std::string& value) {
    return QString::fromStdString(value);
}

QString trimmedOutput(const ShellResult& result) {
    return text(std::string(ToolOutput::trimmed(result.output)));
}

QString untouchedOutput(const ShellResult& result) {
    return text(result.output);
}

}  // namespace

// The work never touches the model; its result comes back to the main thread and is
// used only while the model still exists. Nothing is cancelled: a scan or a command
// started for a page that has gone still runs to its end.
template <class Work, class Then>
void DeveloperModel::inBackground(Work work, Then then) {
    runInBackground(this, std::move(work), std::move(then));
}

DeveloperModel::DeveloperModel(std::string home, DeveloperTools tools, QObject* parent)
    : QObject(parent), home_(std::move(home)), tools_(std::move(tools)) {
    if (home_.empty()) home_ = QDir::homePath().toStdString();
}

ExplorerModel* DeveloperModel::explorer() const {
    return explorer_;
}

void DeveloperModel::setExplorer(ExplorerModel* explorer) {
    explorer_ = explorer;
}

void DeveloperModel::setWorktreeDays(int days) {
    if (days == worktreeDays_) return;
    worktreeDays_ = days;
    emit worktreeDaysChanged();
}

void DeveloperModel::setIdleDays(int days) {
    if (days == idleDays_) return;
    idleDays_ = days;
    emit idleDaysChanged();
}

void DeveloperModel::setMessage(QString message) {
    message_ = std::move(message);
    emit messageChanged();
}

void DeveloperModel::setIsLoading(bool loading) {
    isLoading_ = loading;
    emit isLoadingChanged();
}

std::vector<WorktreeTarget> DeveloperModel::staleWorktrees() const {
    return DeveloperScan::staleWorktrees(result_.repositories, result_.worktreeActivity, result_.worktreesWithChanges,
                                         worktreeDays_, now());
}

void DeveloperModel::load(Done done) {
    if (isLoading_) {
        reloadWanted_ = true;
        if (done) done();
        return;
    }
    setIsLoading(true);
    DeveloperScan::Input input;
    input.home = home_;
    input.idleDays = idleDays_;
    input.worktreeDays = worktreeDays_;
    if (explorer_) input.index = explorer_->index();
    input.now = now();
    inBackground([scan = tools_.scan, input] { return scan(input); },
                 [this, done](DeveloperScan::Result result) {
                     result_ = std::move(result);
                     emit resultsChanged();
                     setIsLoading(false);
                     if (reloadWanted_) {
                         reloadWanted_ = false;
                         load(done);
                         return;
                     }
                     if (done) done();
                 });
}

// ---- Actions ----------------------------------------------------------------------------

void DeveloperModel::cleanIdleProjects(const std::vector<IdleProject>& projects) {
    int staged = 0;
    if (explorer_) {
        for (const IdleProject& project : projects) {
            for (const FolderSize& folder : project.buildFolders) {
                if (explorer_->stage(folder.url, folder.bytes, QStringLiteral("Developer"))) ++staged;
            }
        }
    }
    if (staged > 0 && projects.size() == 1) {
        setMessage(QStringLiteral("Added ") + text(lastPathComponent(projects.front().folder)) +
                   QStringLiteral("'s build folders to the Cleanup List."));
    } else if (staged > 0) {
        setMessage(QStringLiteral("Added the build folders of ") + QString::number(projects.size()) +
                   QStringLiteral(" projects to the Cleanup List."));
    } else if (explorer_ && explorer_->message()) {
        setMessage(*explorer_->message());
    } else {
        setMessage(QStringLiteral("Nothing could be added to the Cleanup List."));
    }
}

void DeveloperModel::runTool(std::function<ShellResult()> command, std::function<QString(const ShellResult&)> describe,
                             Done done) {
    inBackground(std::move(command), [this, describe = std::move(describe), done](ShellResult result) {
        setMessage(describe(result));
        load(done);
    });
}

void DeveloperModel::deleteUnavailableSimulators(Done done) {
    runTool(
        tools_.deleteUnavailableSimulators,
        [](const ShellResult& result) {
            return result.status == 0 ? QStringLiteral("Removed simulators whose iOS version is no longer installed.")
                                      : untouchedOutput(result);
        },
        std::move(done));
}

void DeveloperModel::removeImage(const DockerImage& image, Done done) {
    const QString reference = text(DevTools::imageReference(image));
    runTool([remove = tools_.removeImage, image] { return remove(image); },
            [reference](const ShellResult& result) {
                return result.status == 0 ? QStringLiteral("Removed ") + reference + QStringLiteral(".")
                                          : trimmedOutput(result);
            },
            std::move(done));
}

void DeveloperModel::pruneDanglingImages(Done done) {
    runTool(
        tools_.pruneDanglingImages,
        [](const ShellResult& result) {
            return result.status == 0 ? QStringLiteral("Removed untagged images.") : untouchedOutput(result);
        },
        std::move(done));
}

void DeveloperModel::pruneWorktrees(const std::string& repository, Done done) {
    runTool([prune = tools_.pruneWorktrees, repository] { return prune(repository); },
            [](const ShellResult& result) {
                return result.status == 0 ? QStringLiteral("Cleared records of worktrees that no longer exist.")
                                          : untouchedOutput(result);
            },
            std::move(done));
}

void DeveloperModel::removeWorktree(const Worktree& worktree, const std::string& repository, Done done) {
    const QString shown = text(PathDisplay::tilde(worktree.path, home_));
    runTool([remove = tools_.removeWorktree, repository, path = worktree.path] { return remove(repository, path); },
            [shown](const ShellResult& result) {
                return result.status == 0 ? QStringLiteral("Removed the worktree at ") + shown + QStringLiteral(".")
                                          : trimmedOutput(result);
            },
            std::move(done));
}

void DeveloperModel::removeWorktrees(const std::vector<WorktreeTarget>& targets, Done done) {
    // The refused targets come back whole: two repositories may each have a worktree of
    // the same folder name, and only the refused one's bytes must stay out of the total.
    inBackground(
        [remove = tools_.removeWorktree, targets] {
            std::vector<std::size_t> refused;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                if (remove(targets[i].repository, targets[i].path).status != 0) refused.push_back(i);
            }
            return refused;
        },
        [this, targets, done](std::vector<std::size_t> refused) {
            std::set<std::size_t> kept(refused.begin(), refused.end());
            std::int64_t freed = 0;
            QStringList names;
            for (std::size_t i = 0; i < targets.size(); ++i) {
                if (kept.contains(i)) {
                    names.push_back(text(lastPathComponent(targets[i].path)));
                    continue;
                }
                auto size = result_.worktreeSizes.find(targets[i].path);
                if (size != result_.worktreeSizes.end()) freed += size->second;
            }
            const std::size_t removed = targets.size() - refused.size();
            QString sentence = QStringLiteral("Removed ") +
                               text(counted(static_cast<std::int64_t>(removed), "worktree")) +
                               QStringLiteral(", freeing ") + text(ByteFormat::longText(freed)) +
                               QStringLiteral(". Their branches are kept.");
            if (!names.isEmpty()) {
                sentence += QStringLiteral(" Git kept ") + names.join(QStringLiteral(", ")) +
                            QStringLiteral(" because it has changes.");
            }
            setMessage(sentence);
            load(done);
        });
}

}  // namespace korvane
