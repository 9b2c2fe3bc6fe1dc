#pragma once

// The Explorer's first page: where the space of the home folder's volume went by file kind,
// what could go (safe caches, old files and extra duplicate copies, files untouched for a
// year), the largest folders and biggest files of the index, the folders that changed
// most, and whether Korvane can read the whole home folder. Every figure comes from the
// explorer model; the page only lays them out, and rebuilds when the model publishes.

#include <QWidget>

#include <cstdint>
#include <optional>
#include <unordered_map>
#include <utility>
#include <vector>

#include "cleanup/trends.h"
#include "index/file_kind.h"

class QScrollArea;
class QVBoxLayout;

namespace korvane {

class ExplorerModel;

class OverviewView : public QWidget {
    Q_OBJECT
public:
    explicit OverviewView(ExplorerModel& model, QWidget* parent = nullptr);

    using KindBytes = std::pair<FileKind, std::int64_t>;
    // The kinds with bytes above 0, in kind order (the bar's order).
    static std::vector<KindBytes> segments(const std::unordered_map<FileKind, std::int64_t>& totals);
    // The legend's order: largest first, "Other" last, ties in kind order.
    static std::vector<KindBytes> legendOrder(std::vector<KindBytes> segments);
    // The six largest changes by size of the change, ties in the model's order.
    static std::vector<FolderChange> shownChanges(std::vector<FolderChange> changes);
    // Old files, the old downloads not among them, and the extra duplicate copies.
    static std::int64_t worthALook(const ExplorerModel& model);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void scheduleRebuild();
    void rebuild();
    void keepPlace();
    void refreshKindTotals();
    QWidget* storageCard();
    QWidget* summaryCards();
    QWidget* lists();
    QWidget* whatChanged();
    QWidget* accessRow();

    ExplorerModel& model_;
    QVBoxLayout* column_;
    QScrollArea* scroll_;
    QWidget* content_ = nullptr;
    bool rebuildPending_ = false;
    // Where the reader was when the page was last built anew; held until they scroll, so
    // a page that is shorter for a moment does not leave them elsewhere.
    std::optional<int> keepAt_;
    bool keeping_ = false;
    std::uint64_t refreshedFor_ = 0;
    bool refreshedOnce_ = false;
};

}  // namespace korvane
