#include "developer/idle_projects_view.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QVBoxLayout>

#include "cleanup/byte_format.h"
#include "cleanup/relative_date.h"
#include "developer/developer_model.h"
#include "developer/developer_parts_view.h"
#include "developer/developer_view.h"
#include "platform/path_parts.h"
#include "ui/check_row.h"
#include "ui/divider.h"
#include "ui/file_actions.h"
#include "ui/file_icon.h"
#include "ui/prominent_button.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

using DeveloperParts::label;
using DeveloperParts::text;

}  // namespace

std::vector<IdleProject> IdleProjectsView::shownProjects(const DeveloperView& page) {
    const auto& all = page.model().idleProjects();
    return {all.begin(), all.begin() + static_cast<std::ptrdiff_t>(std::min(all.size(), shownLimit))};
}

std::vector<IdleProject> IdleProjectsView::tickedProjects(const DeveloperView& page) {
    std::vector<IdleProject> ticked;
    for (IdleProject& project : shownProjects(page)) {
        if (page.selectedProjects().contains(project.folder)) ticked.push_back(std::move(project));
    }
    return ticked;
}

IdleProjectsView::IdleProjectsView(DeveloperView& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("idleSection"));
    const DeveloperModel& model = page_.model();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(header());
    auto* caption = label(QStringLiteral("Projects you haven't changed in a while still keep their node_modules, .next "
                                         "and target/ folders. Tick the ones to clear; they rebuild with npm install, "
                                         "cargo build and the like."),
                          TextStyle::caption, Tone::secondary);
    caption->setWordWrap(true);
    column->addWidget(caption);
    if (model.idleProjects().empty() && !model.isLoading()) {
        auto* none = label(QStringLiteral("None found."), TextStyle::callout, Tone::secondary);
        none->setObjectName(QStringLiteral("noneFound"));
        column->addWidget(none);
    }
    const std::vector<IdleProject> shown = shownProjects(page_);
    for (const IdleProject& project : shown) {
        column->addWidget(new Divider);
        column->addWidget(projectRow(project));
    }
    if (!shown.empty()) {
        column->addWidget(new Divider);
        column->addWidget(footer());
    }
}

QWidget* IdleProjectsView::header() {
    DeveloperModel& model = page_.model();
    auto* header = new QWidget;
    header->setObjectName(QStringLiteral("idleHeader"));
    QHBoxLayout* line = DeveloperParts::row(header, 8);
    const std::vector<IdleProject> shown = shownProjects(page_);
    if (!shown.empty()) {
        const std::size_t ticked = tickedProjects(page_).size();
        const bool all = ticked == shown.size();
        const auto state = DeveloperParts::tickState(ticked, shown.size());
        line->addWidget(
            DeveloperParts::tickAllBox(state, all ? QStringLiteral("Untick all") : QStringLiteral("Tick all"),
                                       [this, all] {
                                           std::set<std::string> folders;
                                           if (!all) {
                                               for (const auto& project : shownProjects(page_)) {
                                                   folders.insert(project.folder);
                                               }
                                           }
                                           page_.setSelectedProjects(std::move(folders));
                                       }),
            0, Qt::AlignVCenter);
    }
    line->addWidget(DeveloperParts::title(QStringLiteral("folder.badge.minus"), QStringLiteral("Idle Projects")), 0,
                    Qt::AlignVCenter);
    auto* age = new QComboBox;
    age->setObjectName(QStringLiteral("idleAge"));
    age->setAccessibleName(QStringLiteral("Idle for"));
    age->setFixedWidth(TypeScale::pixels(120));
    for (const Age& choice : ages) {
        age->addItem(QString::fromLatin1(choice.text), choice.days);
        if (choice.days == model.idleDays()) age->setCurrentIndex(age->count() - 1);
    }
    connect(age, &QComboBox::activated, this,
            [&model, age](int index) { model.setIdleDays(age->itemData(index).toInt()); });
    line->addWidget(age, 0, Qt::AlignVCenter);
    line->addStretch(1);
    std::int64_t total = 0;
    for (const IdleProject& project : model.idleProjects()) total += project.bytes();
    auto* size = DeveloperParts::size(total, TextStyle::headline);
    size->setObjectName(QStringLiteral("idleTotal"));
    line->addWidget(size, 0, Qt::AlignVCenter);
    return header;
}

QWidget* IdleProjectsView::projectRow(const IdleProject& project) {
    auto* content = new QWidget;
    QHBoxLayout* line = DeveloperParts::row(content, 10);
    line->addWidget(new FileIcon(text(project.folder), 26), 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    const QString name = text(lastPathComponent(project.folder));
    auto* title = label(name, TextStyle::callout);
    title->setObjectName(QStringLiteral("name"));
    title->setElideMiddle(true);
    lines->addWidget(title);
    QStringList folders;
    for (const FolderSize& folder : project.buildFolders) folders.push_back(text(lastPathComponent(folder.url)));
    const QString changed = project.lastTouched ? text(RelativeDate::string(*project.lastTouched, page_.model().now()))
                                                : QStringLiteral("a long time ago");
    auto* detail =
        label(QStringLiteral("changed ") + changed + QStringLiteral(" · ") + folders.join(QStringLiteral(", ")),
              TextStyle::caption, Tone::secondary);
    detail->setObjectName(QStringLiteral("detail"));
    detail->setElideMiddle(true);
    lines->addWidget(detail);
    line->addLayout(lines, 1);
    auto* size = DeveloperParts::size(project.bytes(), TextStyle::callout);
    size->setObjectName(QStringLiteral("size"));
    line->addWidget(size, 0, Qt::AlignVCenter);

    const std::string folder = project.folder;
    const bool ticked = page_.selectedProjects().contains(folder);
    auto* row = new CheckRow(
        ticked,
        [this, folder, ticked] {
            std::set<std::string> selected = page_.selectedProjects();
            if (ticked) {
                selected.erase(folder);
            } else {
                selected.insert(folder);
            }
            page_.setSelectedProjects(std::move(selected));
        },
        content);
    row->setObjectName(QStringLiteral("projectRow"));
    row->checkBox()->setAccessibleName(name);
    FileActions::attach(row, folder);
    return row;
}

QWidget* IdleProjectsView::footer() {
    auto* footer = new QWidget;
    footer->setObjectName(QStringLiteral("idleFooter"));
    QHBoxLayout* line = DeveloperParts::row(footer, 8);
    const std::vector<IdleProject> ticked = tickedProjects(page_);
    std::int64_t bytes = 0;
    for (const IdleProject& project : ticked) bytes += project.bytes();
    const QString summary = ticked.empty() ? QStringLiteral("None selected")
                                           : QString::number(ticked.size()) + QStringLiteral(" selected · ") +
                                                 text(ByteFormat::longText(bytes));
    auto* summaryLabel = label(summary, TextStyle::callout, Tone::secondary);
    summaryLabel->setObjectName(QStringLiteral("summary"));
    line->addWidget(summaryLabel, 0, Qt::AlignVCenter);
    line->addStretch(1);
    auto* add = new ProminentButton(QStringLiteral("Add to Cleanup List"));
    add->setObjectName(QStringLiteral("addToCleanupList"));
    add->setEnabled(!ticked.empty());
    connect(add, &QPushButton::clicked, this, [this] {
        const std::vector<IdleProject> projects = tickedProjects(page_);
        DeveloperView& page = page_;
        page.model().cleanIdleProjects(projects);
        page.setSelectedProjects({});
    });
    line->addWidget(add, 0, Qt::AlignVCenter);
    return footer;
}

}  // namespace korvane
