#include "developer/developer_scan.h"

#include <algorithm>
#include <atomic>
#include <future>
#include <thread>

#include "cleanup/docker_images.h"
#include "cleanup/project_scanner.h"
#include "cleanup/simulators.h"
#include "cleanup/worktrees.h"
#include "index/size_scanner.h"
#include "platform/directory_entries.h"
#include "platform/path_parts.h"

namespace korvane {

namespace {

// Git processes and folder walks wait on the disk and on process start-up far more than
// on the processor, so a few of them at once shorten the scan; more would only compete
// with the user's own work.
constexpr unsigned maxWorkers = 4;

// Calls `work(i)` for every i below `count` on a few threads; returns when all are done.
template <class Work>
void forEachConcurrently(std::size_t count, const Work& work) {
    const unsigned workers = static_cast<unsigned>(std::min<std::size_t>(count, maxWorkers));
    if (workers <= 1) {
        for (std::size_t i = 0; i < count; ++i) work(i);
        return;
    }
    std::atomic<std::size_t> next{0};
    auto loop = [&] {
        for (std::size_t i = next++; i < count; i = next++) work(i);
    };
    std::vector<std::thread> threads;
    for (unsigned t = 1; t < workers; ++t) threads.emplace_back(loop);
    loop();
    for (auto& thread : threads) thread.join();
}

std::vector<IdleProject> findIdleProjects(const std::vector<std::string>& roots, const DeveloperScan::Input& input) {
    const Date cutoff = input.now.adding(-static_cast<double>(input.idleDays) * 86400.0);
    const std::vector<ProjectArtifact> artifacts = ProjectScanner::artifacts(roots, 6);
    // Only the idle projects' folders are measured, and those a few at a time.
    std::vector<std::string> wanted;
    std::vector<IdleProject> unsized = DeveloperScan::idleProjects(artifacts, cutoff, [&](const std::string& path) {
        wanted.push_back(path);
        return std::int64_t{0};
    });
    std::vector<std::int64_t> sizes(wanted.size());
    forEachConcurrently(wanted.size(),
                        [&](std::size_t i) { sizes[i] = DeveloperScan::measure(wanted[i], input.index.get()); });
    std::map<std::string, std::int64_t> byPath;
    for (std::size_t i = 0; i < wanted.size(); ++i) byPath[wanted[i]] = sizes[i];
    return DeveloperScan::idleProjects(artifacts, cutoff, [&](const std::string& path) { return byPath[path]; });
}

// git keeps a record folder per linked worktree in the repository's ".git/worktrees";
// without one, git would list the main checkout alone, which the page never shows. Asking
// git only where such records exist spares one git process per plain repository, and
// a developer's disk holds hundreds of those.
bool mayHaveLinkedWorktrees(const std::string& repository) {
    const auto records = listDirectory(repository + "/.git/worktrees");
    return records && !records->empty();
}

struct WorktreeFindings {
    std::vector<RepositoryWorktrees> repositories;
    std::map<std::string, std::int64_t> sizes;
    std::map<std::string, Date> activity;
    std::set<std::string> withChanges;
    std::set<std::string> unanswered;
};

WorktreeFindings findWorktrees(const std::vector<std::string>& roots, const DeveloperScan::Input& input) {
    const std::vector<std::string> found = DevTools::findRepositories(roots, 4);
    std::vector<std::vector<Worktree>> listed(found.size());
    forEachConcurrently(found.size(), [&](std::size_t i) {
        if (mayHaveLinkedWorktrees(found[i])) listed[i] = DevTools::worktrees(found[i]);
    });

    WorktreeFindings findings;
    std::vector<std::pair<const Worktree*, const std::string*>> extras;  // with its repository
    for (std::size_t i = 0; i < found.size(); ++i) {
        if (listed[i].size() < 2) continue;
        findings.repositories.push_back({found[i], std::move(listed[i])});
    }
    for (const auto& repository : findings.repositories) {
        for (const auto& worktree : repository.worktrees) {
            if (!worktree.isMain) extras.push_back({&worktree, &repository.repository});
        }
    }

    struct Details {
        std::int64_t bytes = 0;
        std::optional<Date> activity;
        bool hasChanges = false;
        bool unanswered = false;
    };
    std::vector<Details> details(extras.size());
    forEachConcurrently(extras.size(), [&](std::size_t i) {
        const Worktree& worktree = *extras[i].first;
        Details& mine = details[i];
        // A repository's record can name any folder, the home folder or "/" included;
        // only a folder that is really its worktree is walked for a size.
        if (DevTools::isLinkedWorktreeOf(*extras[i].second, worktree.path)) {
            mine.bytes = DeveloperScan::measure(worktree.path, input.index.get());
        }
        if (worktree.isPrunable) return;
        mine.activity = DevTools::lastActivity(worktree.path);
        // Only old worktrees are offered for removal, so only they need git's status.
        if (DevTools::isStale(worktree, mine.activity, input.worktreeDays, input.now)) {
            const auto changes = DevTools::changes(worktree.path);
            mine.hasChanges = changes != DevTools::Changes::none;
            mine.unanswered = changes == DevTools::Changes::unknown;
        }
    });
    for (std::size_t i = 0; i < extras.size(); ++i) {
        const std::string& path = extras[i].first->path;
        findings.sizes[path] = details[i].bytes;
        if (details[i].activity) findings.activity[path] = *details[i].activity;
        if (details[i].hasChanges) findings.withChanges.insert(path);
        if (details[i].unanswered) findings.unanswered.insert(path);
    }
    return findings;
}

}  // namespace

std::int64_t DeveloperScan::measure(const std::string& path, const DiskIndex* index) {
    if (index) {
        if (std::optional<std::int64_t> known = index->knownSize(path)) return *known;
    }
    return SizeScanner::size(path);
}

std::vector<IdleProject> DeveloperScan::idleProjects(const std::vector<ProjectArtifact>& artifacts, Date cutoff,
                                                     const std::function<std::int64_t(const std::string&)>& measure) {
    // Groups in the order their first artifact was found.
    std::vector<std::string> order;
    std::map<std::string, std::vector<const ProjectArtifact*>> groups;
    for (const ProjectArtifact& artifact : artifacts) {
        auto& group = groups[artifact.project()];
        if (group.empty()) order.push_back(artifact.project());
        group.push_back(&artifact);
    }
    std::vector<IdleProject> idle;
    for (const std::string& folder : order) {
        const auto& group = groups[folder];
        const std::optional<Date> touched = group.front()->lastTouched;
        if (!(touched.value_or(Date::distantPast()) < cutoff)) continue;
        IdleProject project{folder, touched, {}};
        for (const ProjectArtifact* artifact : group) {
            project.buildFolders.push_back({artifact->url, measure(artifact->url), true});
        }
        if (project.bytes() > 0) idle.push_back(std::move(project));
    }
    std::stable_sort(idle.begin(), idle.end(),
                     [](const IdleProject& a, const IdleProject& b) { return a.bytes() > b.bytes(); });
    return idle;
}

std::vector<WorktreeTarget> DeveloperScan::staleWorktrees(const std::vector<RepositoryWorktrees>& repositories,
                                                          const std::map<std::string, Date>& activity,
                                                          const std::set<std::string>& withChanges, int days,
                                                          Date now) {
    std::vector<WorktreeTarget> stale;
    for (const auto& repository : repositories) {
        for (const auto& worktree : repository.worktrees) {
            auto date = activity.find(worktree.path);
            const std::optional<Date> last = date == activity.end() ? std::nullopt : std::optional<Date>(date->second);
            if (DevTools::isStale(worktree, last, days, now) && !withChanges.contains(worktree.path)) {
                stale.push_back({worktree.path, repository.repository});
            }
        }
    }
    return stale;
}

DeveloperScan::Result DeveloperScan::run(const Input& input) {
    const std::vector<std::string> roots = ProjectScanner::defaultRoots(input.home);

    // The four parts share nothing, and each mostly waits (on the disk, on git, on the
    // tools), so they run side by side; the result is the same as one after another.
    auto idle = std::async(std::launch::async, [&] { return findIdleProjects(roots, input); });
    auto worktrees = std::async(std::launch::async, [&] { return findWorktrees(roots, input); });
    auto docker =
        std::async(std::launch::async, [] { return Shell::has("docker") ? DevTools::dockerImages() : std::nullopt; });

    Result result;
    result.simulators = DevTools::simulators();
    if (result.simulators) {
        // The data folder's parent holds the device's whole bundle; the index never
        // covers it, so it is always walked.
        for (const SimulatorDevice& device : *result.simulators) {
            if (device.dataPath.empty()) continue;
            result.simulatorSizes[device.udid] = SizeScanner::size(deletingLastPathComponent(device.dataPath));
        }
    }
    result.idleProjects = idle.get();
    result.dockerImages = docker.get();
    WorktreeFindings found = worktrees.get();
    result.repositories = std::move(found.repositories);
    result.worktreeSizes = std::move(found.sizes);
    result.worktreeActivity = std::move(found.activity);
    result.worktreesWithChanges = std::move(found.withChanges);
    result.worktreesUnanswered = std::move(found.unanswered);
    return result;
}

}  // namespace korvane
