// The free-up plan: building it, applying it and undoing its Trash part.

#include <algorithm>
#include <filesystem>

#include "app/app_model.h"
#include "app/app_settings.h"
#include "cleanup/byte_format.h"
#include "cleanup/counted.h"
#include "cleanup/free_up_planner.h"
#include "platform/path_parts.h"
#include "platform/sha256.h"

namespace korvane {

namespace {

// These are the category ids that makePlan turns into PlanTier::safe candidates. A row whose id is
// in neither set is never planned.
const std::set<std::string>& safeCategories() {
    static const std::set<std::string> ids = {"npm",           "uv",        "yarn",    "pnpm",          "homebrew",
                                              "pip",           "xcode",     "gradle",  "maven",         "go",
                                              "gomod",         "cocoapods", "swiftpm", "simulators",    "android",
                                              "bun",           "conda",     "deno",    "cargo",         "jstools",
                                              "jetbrains",     "terraform", "poetry",  "carthage",      "composer",
                                              "bundler",       "nuget",     "pub",     "yarnberry",     "expo",
                                              "compilercache", "linters",   "kotlin",  "xcodepreviews", "browsers",
                                              "appcaches"};
    return ids;
}

// These are category ids planned at PlanTier::rebuildable.
const std::set<std::string>& rebuildableCategories() {
    static const std::set<std::string> ids = {"playwright", "cypress", "docker"};
    return ids;
}

// Plan candidate ids carry one of these prefixes. The apply steps use the prefix to send category
// cleans and Trash moves down separate paths.
constexpr std::string_view categoryPrefix = "category:";
constexpr std::string_view trashPrefix = "trash:";

std::string joinFirstTwo(const std::vector<std::string>& texts) {
    std::string joined;
    for (std::size_t i = 0; i < texts.size() && i < 2; ++i) joined += (i ? "; " : "") + texts[i];
    return joined;
}

// A duplicate copy may go only while the copy that stays is still there with the very
// same content; anything else would leave the user without the file.
bool keptCopyStillMatches(const std::string& kept, const std::string& copy) {
    // The kept file is checked with symlink_status, so a kept path that is a symlink fails. Any
    // filesystem error, a size mismatch, or a missing digest also gives false.
    std::error_code error;
    const auto keptStatus = std::filesystem::symlink_status(kept, error);
    if (error || !std::filesystem::is_regular_file(keptStatus)) return false;
    const auto keptLength = std::filesystem::file_size(kept, error);
    if (error) return false;
    const auto copyLength = std::filesystem::file_size(copy, error);
    if (error || keptLength != copyLength) return false;
    const auto keptDigest = sha256OfFile(kept);
    const auto copyDigest = sha256OfFile(copy);
    return keptDigest && copyDigest && keptDigest->hex == copyDigest->hex;
}

// gone holds every requested path that no longer exists afterwards, whether it was moved now or
// was already missing.
struct TrashOutcome {
    CleanResult result;
    std::vector<std::string> skips;
    std::set<std::string> gone;
};

}  // namespace

// PlanRun holds one apply run through its asynchronous steps. chosen is the selected candidates in
// plan order, categoryTotal adds up the row shrinkage from category cleans, and done is called
// once at the very end.
struct AppModel::PlanRun {
    std::vector<PlanCandidate> chosen;
    std::vector<std::string> skips;
    std::int64_t categoryTotal = 0;
    std::int64_t trashFreed = 0;
    std::set<std::string> gone;
    Done done;
};

// makePlan first clears the previous plan's undo items, record date and kept-copy map, so undo no
// longer reaches an earlier plan.
void AppModel::makePlan(std::optional<std::int64_t> goalGB) {
    planUndo_.clear();
    planRecordDate_.reset();
    planKeptCopies_.clear();
    std::vector<PlanCandidate> candidates;
    for (const auto& row : rows_) {
        // Rows with no size or a size of zero or less never become candidates.
        if (!row.bytes || *row.bytes <= 0) continue;
        const std::string& id = row.category.id;
        if (safeCategories().contains(id)) {
            candidates.push_back(
                {std::string(categoryPrefix) + id, row.category.name, *row.bytes, PlanTier::safe, row.category.note});
        } else if (rebuildableCategories().contains(id)) {
            candidates.push_back({std::string(categoryPrefix) + id, row.category.name, *row.bytes,
                                  PlanTier::rebuildable, row.category.note});
        }
    }
    const Date now = environment_.now();
    const Date projectCutoff = now.adding(-2'592'000);
    const Date downloadCutoff = now.adding(-7'776'000);
    if (const auto found = picks_.find("projects"); found != picks_.end()) {
        for (const auto& pick : found->second) {
            // A pick with no date counts as distantPast, so it is always older than the cutoff and
            // is offered.
            if (pick.date.value_or(Date::distantPast()) >= projectCutoff) continue;
            candidates.push_back({std::string(trashPrefix) + pick.url, pick.title, pick.bytes, PlanTier::rebuildable,
                                  FreeUpPlanner::projectReason(pick.date, now)});
        }
    }
    if (const auto found = picks_.find("downloads"); found != picks_.end()) {
        for (const auto& pick : found->second) {
            if (pick.date.value_or(Date::distantPast()) >= downloadCutoff) continue;
            candidates.push_back({std::string(trashPrefix) + pick.url, pick.title, pick.bytes, PlanTier::review,
                                  "Installer or archive " + pick.detail + "; you can download it again"});
        }
    }
    for (const auto& group : explorer_->duplicates()) {
        if (group.files.size() < 2) continue;
        const std::string& kept = group.files.front();
        // The first file of each duplicate group is the one kept. Every other file that is not a
        // clone is offered, and the map records which kept copy it depends on.
        for (std::size_t i = 1; i < group.files.size(); ++i) {
            const std::string& file = group.files[i];
            if (group.isClone(file)) continue;
            candidates.push_back({std::string(trashPrefix) + file, lastPathComponent(file), group.bytes,
                                  PlanTier::review, "Exact copy of " + lastPathComponent(kept) + "; one copy is kept"});
            planKeptCopies_[file] = kept;
        }
    }
    // A goal from a link can be any 64-bit number of gigabytes: clamp instead of overflowing.
    std::optional<std::int64_t> goal;
    if (goalGB) goal = AppSettings::gigabytesToBytes(*goalGB);
    plan_ = FreeUpPlanner::plan(candidates, goal, PlanTier::review);
    // Every planned candidate starts out selected.
    planSelection_.clear();
    for (const auto& candidate : plan_) planSelection_.insert(candidate.id);
    if (plan_.empty()) {
        planMessage_ = "Nothing worth removing was found. Run a scan if you haven't recently.";
    } else {
        planMessage_.reset();
    }
    emit planChanged();
}

// The total counts only the candidates that are currently selected.
std::int64_t AppModel::plannedBytes() const {
    std::int64_t total = 0;
    for (const auto& candidate : plan_) {
        if (planSelection_.contains(candidate.id)) total += candidate.bytes;
    }
    return total;
}

// makePlanCancel drops the plan and any undo state for it, then notifies listeners.
void AppModel::makePlanCancel() {
    planUndo_.clear();
    planRecordDate_.reset();
    plan_.clear();
    planMessage_.reset();
    emit planChanged();
}

// A second apply while one is running only calls done. Category cleans run first, then the Trash
// moves, then finishPlan.
void AppModel::applyPlan(Done done) {
    if (isApplyingPlan_) {
        if (done) done();
        return;
    }
    isApplyingPlan_ = true;
    emit planChanged();
    auto run = std::make_shared<PlanRun>();
    for (const auto& candidate : plan_) {
        if (planSelection_.contains(candidate.id)) run->chosen.push_back(candidate);
    }
    run->done = std::move(done);
    applyPlanCategories(run, 0);
}

// Non-category ids are skipped. Each category clean's completion moves on to the next index, and
// once the list is exhausted the Trash step starts.
void AppModel::applyPlanCategories(std::shared_ptr<PlanRun> run, std::size_t next) {
    while (next < run->chosen.size() && !run->chosen[next].id.starts_with(categoryPrefix)) ++next;
    if (next == run->chosen.size()) return applyPlanTrash(run);
    const std::string id = run->chosen[next].id.substr(categoryPrefix.size());
    const std::int64_t before = rowBytes(id);
    clean(id, CleanMode::deleteNow, [this, run, next, id, before] {
        // The gain is measured as the change in the row's size. For example, 800 bytes before and
        // 200 after adds 600, and growth adds 0.
        run->categoryTotal += std::max<std::int64_t>(0, before - rowBytes(id));
        // A category that ends in error adds its message to the skip list, and the run carries on.
        if (const CategoryRow* row = findRow(id); row && row->isError && row->message) {
            run->skips.push_back(*row->message);
        }
        applyPlanCategories(run, next + 1);
    });
}

void AppModel::applyPlanTrash(std::shared_ptr<PlanRun> run) {
    std::vector<std::string> urls;
    for (const auto& candidate : run->chosen) {
        if (candidate.id.starts_with(trashPrefix)) urls.push_back(candidate.id.substr(trashPrefix.size()));
    }
    // With no Trash candidates chosen, the run goes straight to finishPlan.
    if (urls.empty()) return finishPlan(run);
    std::map<std::string, std::string> keptCopies;
    for (const auto& url : urls) {
        if (const auto found = planKeptCopies_.find(url); found != planKeptCopies_.end()) keptCopies.insert(*found);
    }
    inBackground<std::shared_ptr<TrashOutcome>>(
        [urls, keptCopies, home = home_] {
            auto outcome = std::make_shared<TrashOutcome>();
            std::vector<std::string> moving;
            for (const auto& url : urls) {
                const auto kept = keptCopies.find(url);
                // A copy whose kept twin has gone or changed is skipped with a reason and is not
                // moved.
                if (kept != keptCopies.end() && !keptCopyStillMatches(kept->second, url)) {
                    outcome->skips.push_back(lastPathComponent(url) + ": the copy that stays (" +
                                             lastPathComponent(kept->second) +
                                             ") is gone or has changed, so this one was kept");
                    continue;
                }
                moving.push_back(url);
            }
            if (!moving.empty()) {
                // The moving paths are wrapped in a pick-list category built just for this run.
                // The PathGuard is limited to home and to these paths.
                CleanCategory category;
                category.id = "plan";
                category.name = "Free-up plan";
                category.paths = moving;
                category.isPickList = true;
                category.removesItems = true;
                const Cleaner cleaner{PathGuard(home, moving)};
                outcome->result = cleaner.clean(category, CleanMode::moveToTrash, moving);
            }
            // All requested paths are checked here, including skipped ones, so a file that was
            // already missing is also treated as gone.
            for (const auto& url : urls) {
                std::error_code error;
                if (std::filesystem::symlink_status(url, error).type() == std::filesystem::file_type::not_found) {
                    outcome->gone.insert(url);
                }
            }
            return outcome;
        },
        [this, run](std::shared_ptr<TrashOutcome> outcome) {
            run->skips.insert(run->skips.end(), outcome->skips.begin(), outcome->skips.end());
            const CleanResult& result = outcome->result;
            explorer_->noteOwnChanges(result.trashed);
            run->skips.insert(run->skips.end(), result.errors.begin(), result.errors.end());
            // Only the items that were actually moved can be undone. A failed move is listed among
            // the skips instead.
            planUndo_ = result.trashed;
            run->trashFreed = result.freedBytes;
            run->gone = outcome->gone;
            // What went to the Trash is recorded even when the measurement shows no gain.
            if (result.freedBytes >= 1 || !result.trashed.empty()) {
                std::vector<std::string> trashedPaths;
                for (const auto& item : result.trashed) trashedPaths.push_back(item.trashed);
                const Date now = environment_.now();
                const StoreResult stored = store_->addRecord(CleanRecord{
                    now, "Free-up plan (moved to Trash)", result.freedBytes, true, CleanSource::cleanup, trashedPaths});
                // If the store fails, there is no record date, and undoPlan then has no history
                // record to remove.
                planRecordDate_ = stored ? std::optional<Date>(stored.recordDate.value_or(now)) : std::nullopt;
                reloadHistory();
            } else {
                planRecordDate_.reset();
            }
            // Tidy the lists the plan drew from.
            for (const char* id : {"projects", "downloads", "worktrees"}) {
                // Picks whose path is gone are removed from each list, and the matching row
                // shrinks by their bytes, never below zero.
                auto picks = picks_;
                std::int64_t removed = 0;
                if (auto found = picks.find(id); found != picks.end()) {
                    for (const auto& pick : found->second) {
                        if (run->gone.contains(pick.url)) removed += pick.bytes;
                    }
                    std::erase_if(found->second, [&](const PickRow& pick) { return run->gone.contains(pick.url); });
                }
                setPicks(std::move(picks));
                if (removed > 0 && findRow(id)) {
                    auto rows = rows_;
                    for (auto& row : rows) {
                        if (row.id() == id) row.bytes = std::max<std::int64_t>(0, row.bytes.value_or(0) - removed);
                    }
                    setRows(std::move(rows));
                }
            }
            // The duplicate groups are told about the paths that are gone.
            explorer_->forgetDuplicates(run->gone);
            finishPlan(run);
        });
}

void AppModel::finishPlan(std::shared_ptr<PlanRun> run) {
    // The message reports the category gain, then the Trash amount when it is at least 1 byte,
    // then up to two skip reasons.
    std::string text = "Freed " + ByteFormat::longText(run->categoryTotal) + ".";
    if (run->trashFreed >= 1) {
        text += " Moved " + ByteFormat::longText(run->trashFreed) +
                " to the Trash; that comes back when you empty the Trash.";
    }
    if (!run->skips.empty()) text += " Some items were skipped: " + joinFirstTwo(run->skips);
    planMessage_ = text;
    plan_.clear();
    isApplyingPlan_ = false;
    emit planChanged();
    // nullopt asks for a remeasure that is not limited to particular paths.
    remeasureChanges(std::nullopt);
    QTimer::singleShot(0, this, [this] { explorer_->refreshIndex(); });
    refreshTrash([this, run] {
        refreshStatus();
        if (run->done) run->done();
    });
}

// undoPlan restores the items from the last applied plan. planUndo_ is cleared whatever the
// result.
void AppModel::undoPlan(Done done) {
    const std::vector<TrashedItem> items = planUndo_;
    inBackground<std::vector<std::string>>(
        [items] { return TrashUndo::restore(items); },
        [this, items, done](std::vector<std::string> failures) {
            explorer_->noteOwnChanges(items);
            planUndo_.clear();
            // On a failed restore, the record date is dropped and the history record stays. On
            // full success, the record is removed.
            if (!failures.empty()) {
                planRecordDate_.reset();
                planMessage_ = joinFirstTwo(failures);
            } else {
                if (planRecordDate_) {
                    store_->removeRecord(*planRecordDate_);
                    reloadHistory();
                }
                planRecordDate_.reset();
                planMessage_ =
                    "Put back " + counted(static_cast<std::int64_t>(items.size()), "item") + " from the Trash.";
            }
            emit planChanged();
            remeasureChanges(std::nullopt);
            QTimer::singleShot(0, this, [this] { explorer_->refreshIndex(); });
            refreshTrash(done);
        });
}

}  // namespace korvane
