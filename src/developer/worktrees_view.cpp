#include "developer/worktrees_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QPushButton>
#include <QStyle>
#include <QVBoxLayout>

#include <algorithm>

#include "cleanup/byte_format.h"
#include "cleanup/path_display.h"
#include "cleanup/relative_date.h"
#include "cleanup/worktrees.h"
#include "developer/developer_model.h"
#include "developer/developer_parts_view.h"
#include "developer/developer_view.h"
#include "platform/path_parts.h"
#include "ui/byte_text.h"
#include "ui/check_row.h"
#include "ui/divider.h"
#include "ui/prominent_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

using DeveloperParts::label;
using DeveloperParts::text;

std::int64_t sizeOf(const DeveloperModel& model, const std::string& path) {
    auto size = model.worktreeSizes().find(path);
    return size == model.worktreeSizes().end() ? 0 : size->second;
}

std::set<std::string> pathsOf(const std::vector<WorktreeTarget>& targets) {
    std::set<std::string> paths;
    for (const auto& target : targets) paths.insert(target.path);
    return paths;
}

}  // namespace

std::vector<WorktreeTarget> WorktreesView::tickedTargets(const DeveloperView& page) {
    std::vector<WorktreeTarget> ticked;
    for (WorktreeTarget& target : page.model().staleWorktrees()) {
        if (page.selectedWorktrees().contains(target.path)) ticked.push_back(std::move(target));
    }
    return ticked;
}

std::int64_t WorktreesView::bytes(const DeveloperModel& model, const std::vector<WorktreeTarget>& targets) {
    std::int64_t total = 0;
    for (const auto& target : targets) total += sizeOf(model, target.path);
    return total;
}

QString WorktreesView::bulkTitle(std::size_t count) {
    return QStringLiteral("Remove ") + QString::number(count) + QStringLiteral(" old worktrees?");
}

QString WorktreesView::bulkAction(std::size_t count) {
    return QStringLiteral("Remove ") + QString::number(count) + QStringLiteral(" Worktrees");
}

QString WorktreesView::bulkMessage(std::int64_t bytes) {
    return QStringLiteral("Deletes the folders (") + text(ByteFormat::longText(bytes)) +
           QStringLiteral(
               "). They don't go to the Trash. Git keeps each branch and its commits, and refuses any "
               "worktree with uncommitted changes.");
}

QString WorktreesView::singleMessage(const std::string& shownPath) {
    return text(shownPath) + QStringLiteral(
                                 ". The folder is deleted, not moved to the Trash. Git keeps the branch and "
                                 "its commits, and refuses if there are uncommitted changes.");
}

WorktreesView::WorktreesView(DeveloperView& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("worktreeSection"));
    const DeveloperModel& model = page_.model();
    const std::vector<WorktreeTarget> stale = model.staleWorktrees();
    const std::set<std::string> stalePaths = pathsOf(stale);
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header(stale));
    auto* caption =
        label(QStringLiteral("Extra checkouts of a repository. Each one is a full copy of the files, plus its "
                             "own build output. Ones with no commits or checkouts in a while can be ticked "
                             "and removed; their branches stay."),
              TextStyle::caption, Tone::secondary);
    caption->setWordWrap(true);
    column->addWidget(caption);
    for (const RepositoryWorktrees& repository : model.repositories()) {
        auto* block = new QWidget;
        block->setObjectName(QStringLiteral("repository"));
        auto* lines = new QVBoxLayout(block);
        lines->setContentsMargins(0, 0, 0, 0);
        lines->setSpacing(3);
        auto* divider = new Divider;
        lines->addSpacing(2);
        lines->addWidget(divider);
        lines->addSpacing(2);
        lines->addWidget(repositoryLine(repository.repository, repository.worktrees));
        for (const Worktree& worktree : repository.worktrees) {
            if (worktree.isMain) continue;
            lines->addWidget(
                worktreeRow(worktree, repository.repository, stalePaths.contains(worktree.path), !stale.empty()));
        }
        column->addWidget(block);
    }
    if (!stale.empty()) {
        column->addWidget(new Divider);
        column->addWidget(footer(stale));
    }
}

QWidget* WorktreesView::header(const std::vector<WorktreeTarget>& stale) {
    DeveloperModel& model = page_.model();
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("worktreeHeader"));
    QHBoxLayout* line = DeveloperParts::row(header, 8);
    if (!stale.empty()) {
        const std::size_t ticked = tickedTargets(page_).size();
        const bool all = ticked == stale.size();
        const auto state = DeveloperParts::tickState(ticked, stale.size());
        line->addWidget(
            DeveloperParts::tickAllBox(
                state, all ? QStringLiteral("Untick all") : QStringLiteral("Tick all old worktrees"),
                [this, all] {
                    page_.setSelectedWorktrees(all ? std::set<std::string>() : pathsOf(page_.model().staleWorktrees()));
                }),
            0, Qt::AlignVCenter);
    }
    line->addWidget(DeveloperParts::title(QStringLiteral("arrow.triangle.branch"), QStringLiteral("Git Worktrees")), 0,
                    Qt::AlignVCenter);
    auto* age = new QComboBox;
    age->setObjectName(QStringLiteral("worktreeAge"));
    age->setAccessibleName(QStringLiteral("Old after"));
    age->setFixedWidth(TypeScale::pixels(140));
    for (const Age& choice : ages) {
        age->addItem(QString::fromLatin1(choice.text), choice.days);
        if (choice.days == model.worktreeDays()) age->setCurrentIndex(age->count() - 1);
    }
    connect(age, &QComboBox::activated, this,
            [&model, age](int index) { model.setWorktreeDays(age->itemData(index).toInt()); });
    line->addWidget(age, 0, Qt::AlignVCenter);
    line->addStretch(1);
    return header;
}

QWidget* WorktreesView::repositoryLine(const std::string& repository, const std::vector<Worktree>& worktrees) {
    auto* line = new QWidget;
    line->setObjectName(QStringLiteral("repositoryLine"));
    QHBoxLayout* row = DeveloperParts::row(line, 8);
    auto* name = label(text(lastPathComponent(repository)), TextStyle::callout);
    name->setTextStyle(TextStyle::callout, QFont::DemiBold);
    name->setObjectName(QStringLiteral("name"));
    row->addWidget(name, 0, Qt::AlignVCenter);
    row->addStretch(1);
    const bool anyMissing =
        std::any_of(worktrees.begin(), worktrees.end(), [](const Worktree& worktree) { return worktree.isPrunable; });
    if (anyMissing) {
        auto* clear = new QPushButton(QStringLiteral("Clear Missing"));
        clear->setObjectName(QStringLiteral("clearMissing"));
        clear->setAccessibleName(QStringLiteral("Clear Missing"));
        clear->setFont(TypeScale::font(TextStyle::callout));
        connect(clear, &QPushButton::clicked, this,
                [&model = page_.model(), repository] { model.pruneWorktrees(repository); });
        row->addWidget(clear, 0, Qt::AlignVCenter);
    }
    return line;
}

QWidget* WorktreesView::worktreeRow(const Worktree& worktree, const std::string& repository, bool isTickable,
                                    bool anyStale) {
    const DeveloperModel& model = page_.model();
    const QString name = text(lastPathComponent(worktree.path));
    auto activity = model.worktreeActivity().find(worktree.path);
    const std::optional<Date> lastActivity =
        activity == model.worktreeActivity().end() ? std::nullopt : std::optional<Date>(activity->second);
    const bool isOld = DevTools::isStale(worktree, lastActivity, model.worktreeDays(), model.now());
    const bool hasLocalChanges = model.worktreesWithChanges().contains(worktree.path);

    auto* content = new QWidget;
    QHBoxLayout* line = DeveloperParts::row(content, 10);
    auto* symbol = new QWidget;
    symbol->setFixedWidth(TypeScale::pixels(22));
    auto* symbolLine = DeveloperParts::row(symbol, 0);
    symbolLine->addWidget(new SymbolIcon(QStringLiteral("arrow.triangle.branch"), 13, Tone::secondary), 0,
                          Qt::AlignCenter);
    line->addWidget(symbol, 0, Qt::AlignVCenter);

    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto* nameLine = new QHBoxLayout;
    nameLine->setSpacing(6);
    auto* title = label(name, TextStyle::body);
    title->setObjectName(QStringLiteral("name"));
    title->setElideMiddle(true);
    // Its full width when there is room, so the marks stand right after the name.
    title->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Preferred);
    nameLine->addWidget(title);
    if (worktree.isPrunable) {
        auto* missing = label(QStringLiteral("folder missing"), TextStyle::caption, Tone::warning);
        missing->setObjectName(QStringLiteral("folderMissing"));
        nameLine->addWidget(missing, 0, Qt::AlignVCenter);
    }
    if (isOld && hasLocalChanges) {
        // A worktree git said nothing about is kept too, but for what it is: no answer.
        const bool unanswered = model.worktreesUnanswered().contains(worktree.path);
        auto* changes = label(unanswered ? QStringLiteral("old, git didn't answer about its changes")
                                         : QStringLiteral("old, has uncommitted changes"),
                              TextStyle::caption, Tone::warning);
        changes->setObjectName(QStringLiteral("hasChanges"));
        nameLine->addWidget(changes, 0, Qt::AlignVCenter);
    }
    nameLine->addStretch(1);
    lines->addLayout(nameLine);
    QStringList parts{worktree.branch ? text(*worktree.branch) : QStringLiteral("detached")};
    if (lastActivity) parts.push_back(QStringLiteral("used ") + text(RelativeDate::string(*lastActivity, model.now())));
    parts.push_back(text(PathDisplay::tilde(deletingLastPathComponent(worktree.path), model.home())));
    auto* detail = label(parts.join(QStringLiteral(" · ")), TextStyle::callout, Tone::secondary);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setElideMiddle(true);
    lines->addWidget(detail);
    line->addLayout(lines, 1);

    auto* size = DeveloperParts::size(sizeOf(model, worktree.path));
    size->setObjectName(QStringLiteral("size"));
    line->addWidget(size, 0, Qt::AlignVCenter);
    if (!worktree.isPrunable) {
        auto* remove = new QPushButton(QStringLiteral("Remove…"));
        remove->setObjectName(QStringLiteral("removeWorktree"));
        remove->setAccessibleName(QStringLiteral("Remove ") + name);
        connect(remove, &QPushButton::clicked, this, [this, worktree, repository] {
            page_.setConfirmWorktree(DeveloperView::WorktreeAndRepository{worktree, repository});
        });
        line->addWidget(remove, 0, Qt::AlignVCenter);
    }

    QWidget* row = nullptr;
    if (isTickable) {
        const std::string path = worktree.path;
        const bool ticked = page_.selectedWorktrees().contains(path);
        auto* check = new CheckRow(
            ticked,
            [this, path, ticked] {
                std::set<std::string> paths = page_.selectedWorktrees();
                if (ticked) {
                    paths.erase(path);
                } else {
                    paths.insert(path);
                }
                page_.setSelectedWorktrees(std::move(paths));
            },
            content);
        check->checkBox()->setAccessibleName(name);
        row = check;
    } else {
        row = new QWidget;
        QHBoxLayout* plain = DeveloperParts::row(row, 10);
        if (anyStale) {
            // In line with the rows that have a box: the width of a box without a label.
            plain->addSpacing(row->style()->pixelMetric(QStyle::PM_IndicatorWidth) + plain->spacing());
        }
        plain->addWidget(content, 1);
    }
    row->setObjectName(QStringLiteral("worktreeRow"));
    row->setAccessibleName(name);
    return row;
}

QWidget* WorktreesView::footer(const std::vector<WorktreeTarget>& stale) {
    const DeveloperModel& model = page_.model();
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("worktreeFooter"));
    QHBoxLayout* line = DeveloperParts::row(footer, 8);
    const std::vector<WorktreeTarget> ticked = tickedTargets(page_);
    QString summary;
    if (!ticked.empty()) {
        summary = QString::number(ticked.size()) + QStringLiteral(" selected · ") +
                  text(ByteFormat::longText(bytes(model, ticked)));
    } else {
        summary = countedText(static_cast<std::int64_t>(stale.size()), "old worktree") + QStringLiteral(" · ") +
                  text(ByteFormat::longText(bytes(model, stale)));
    }
    auto* summaryLabel = label(summary, TextStyle::callout, Tone::secondary);
    summaryLabel->setObjectName(QStringLiteral("summary"));
    line->addWidget(summaryLabel, 0, Qt::AlignVCenter);
    line->addStretch(1);
    auto* remove = new ProminentButton(QStringLiteral("Remove Selected…"));
    remove->setObjectName(QStringLiteral("removeSelected"));
    remove->setEnabled(!ticked.empty());
    connect(remove, &QPushButton::clicked, this, [this] { page_.setConfirmBulkWorktrees(tickedTargets(page_)); });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    return footer;
}

}  // namespace korvane
