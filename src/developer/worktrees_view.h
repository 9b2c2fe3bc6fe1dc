#pragma once

// The Git Worktrees card of the Developer page: every repository with extra worktrees,
// each worktree but the main checkout with its branch, last use, folder and size, marked
// when old, when its folder is missing, or when it is old but holds changes. Old clean
// worktrees can be ticked and removed together; any present one can be removed alone.
// Rebuilt whole on every change; ticks and confirmations live in the page.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <string>
#include <vector>

#include "cleanup/worktree.h"
#include "developer/worktree_target.h"

namespace korvane {

class DeveloperView;
class DeveloperModel;

class WorktreesView : public QWidget {
    Q_OBJECT
public:
    struct Age {
        const char* text;
        int days;
    };
    static constexpr Age ages[] = {{"Old: 1+ month", 30}, {"Old: 3+ months", 90}, {"Old: 6+ months", 180}};

    explicit WorktreesView(DeveloperView& page, QWidget* parent = nullptr);

    // The ticked old worktrees, in the model's order.
    static std::vector<WorktreeTarget> tickedTargets(const DeveloperView& page);
    // The sum of the targets' sizes (0 for a path the model has no size for).
    static std::int64_t bytes(const DeveloperModel& model, const std::vector<WorktreeTarget>& targets);

    static QString bulkTitle(std::size_t count);
    static QString bulkAction(std::size_t count);
    static QString bulkMessage(std::int64_t bytes);
    static QString singleMessage(const std::string& shownPath);

private:
    QWidget* header(const std::vector<WorktreeTarget>& stale);
    QWidget* repositoryLine(const std::string& repository, const std::vector<Worktree>& worktrees);
    QWidget* worktreeRow(const Worktree& worktree, const std::string& repository, bool isTickable, bool anyStale);
    QWidget* footer(const std::vector<WorktreeTarget>& stale);

    DeveloperView& page_;
};

}  // namespace korvane
