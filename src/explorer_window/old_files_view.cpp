/*
 * Builds the Old Files page from two pick lists held by the explorer model: big files unused for a
 * year and old downloads. The constructor puts an empty state and a page, which holds the list and
 * the action bar, in one stack. It then wires each button and each tick to a model call. refresh
 * runs whenever either list's change signal fires. Each time, it rebuilds all rows and reads the
 * checks, the selected totals and which buttons are enabled back from the model, not from the list
 * widget.
 */
#include "explorer_window/old_files_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "compress/compress_model.h"
#include "explorer/explorer_model.h"
#include "explorer_window/file_list_view.h"
#include "ui/bar_row.h"
#include "ui/byte_text.h"
#include "ui/empty_state.h"
#include "ui/fitting_stack.h"
#include "ui/page.h"
#include "ui/trash_bar.h"

namespace korvane {

namespace {

// A list with no picks adds nothing, not even a heading. Otherwise the heading carries the
// section's summed size, so picks of 60 MB and 90 MB give a heading of 150 MB. One checkable row
// follows for each pick, and its check mirrors the pick's isSelected.
void addSection(std::vector<FileListRow>& rows, const QString& title, const std::vector<PickRow>& picks) {
    if (picks.empty()) return;
    std::int64_t total = 0;
    for (const PickRow& pick : picks) total += pick.bytes;
    rows.push_back(FileListRow::heading(title, sizeText(total)));
    for (const PickRow& pick : picks) {
        FileListRow row;
        row.title = QString::fromStdString(pick.title);
        row.detail = QString::fromStdString(pick.detail);
        row.bytes = pick.bytes;
        row.path = QString::fromStdString(pick.url);
        row.url = pick.url;
        row.checkable = true;
        row.checked = pick.isSelected;
        rows.push_back(std::move(row));
    }
}

}  // namespace

OldFilesView::OldFilesView(ExplorerModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("oldFilesPage"));
    empty_ = new EmptyState(QStringLiteral("clock.badge.checkmark"), tr("No Old Files"),
                            tr("Nothing over 50 MB has gone unused for a year, and there are no old installers in "
                               "Downloads."));
    empty_->setObjectName(QStringLiteral("emptyState"));

    list_ = new FileListView;
    auto* bar = new QWidget;
    auto* row = new BarRow(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    stage_ = new QPushButton(tr("Add to Cleanup List"), bar);
    stage_->setObjectName(QStringLiteral("stage"));
    archive_ = new QPushButton(tr("Move to Drive…"), bar);
    archive_->setObjectName(QStringLiteral("archive"));
    archive_->setToolTip(tr("Copy to an external drive, then move the originals to the Trash"));
    compress_ = new QPushButton(tr("Compress…"), bar);
    compress_->setObjectName(QStringLiteral("compress"));
    // Starts at zero files and zero bytes, and refresh sets the real counts. The trash action asks
    // the model to trash whatever it holds as selected.
    trashBar_ = new TrashBar(
        0, 0, [this] { model_.trashSelectedOldFiles(); }, bar);
    trashBar_->setObjectName(QStringLiteral("trashBar"));
    row->addWidget(stage_);
    row->addWidget(archive_);
    row->addWidget(compress_);
    row->addStretch(1);
    row->addWidget(trashBar_);
    page_ = new Page(tr("Files over 50 MB you haven't opened or changed in a year, plus installers and archives "
                        "downloaded over 30 days ago. Developer files, caches and apps are skipped."),
                     list_, bar);

    stack_ = new FittingStack(this);
    stack_->addWidget(empty_);
    stack_->addWidget(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    // The position the list reports counts heading rows too, so the url is read from the list
    // model's row at that position rather than indexed into the model's pick vectors.
    connect(list_, &FileListView::toggled, this,
            [this](int at) { model_.toggleOldFile(list_->listModel()->rowAt(at).url); });
    connect(stage_, &QPushButton::clicked, this, [this] {
        for (const PickRow& pick : model_.selectedOldFiles()) {
            model_.stage(pick.url, pick.bytes, QStringLiteral("Old files"));
        }
    });
    connect(archive_, &QPushButton::clicked, this, [this] {
        std::vector<std::string> urls;
        for (const PickRow& pick : model_.selectedOldFiles()) urls.push_back(pick.url);
        model_.archive(urls);
    });
    connect(compress_, &QPushButton::clicked, this, [this] {
        std::vector<std::string> urls;
        for (const PickRow& pick : model_.selectedOldFiles()) {
            // Only pictures and movies are sent. Other selected files are left out without notice,
            // so a selected video and an installer send just the video.
            if (CompressModel::isMedia(QString::fromStdString(pick.url))) urls.push_back(pick.url);
        }
        model_.sendToCompress(urls);
    });
    connect(&model_, &ExplorerModel::oldFilesChanged, this, &OldFilesView::refresh);
    connect(&model_, &ExplorerModel::oldDownloadsChanged, this, &OldFilesView::refresh);
    refresh();
}

void OldFilesView::refresh() {
    const std::vector<PickRow> downloads = model_.extraOldDownloads();
    // With both lists empty, the rows and the trash bar's selection are cleared as well, so no
    // stale counts remain for when the page comes back.
    if (model_.oldFiles().empty() && downloads.empty()) {
        stack_->setCurrentWidget(empty_);
        list_->listModel()->setRows({});
        trashBar_->setSelection(0, 0);
        return;
    }
    std::vector<FileListRow> rows;
    addSection(rows, tr("Not Used in a Year"), model_.oldFiles());
    addSection(rows, tr("Old Downloads"), downloads);
    list_->listModel()->setRows(std::move(rows));
    // The selection spans both sections. Stage and archive need at least one selected pick, and
    // compress needs at least one picture or movie among them: a lone selected installer enables
    // stage, archive and trash but not compress.
    const std::vector<PickRow> selected = model_.selectedOldFiles();
    std::int64_t bytes = 0;
    bool media = false;
    for (const PickRow& pick : selected) {
        bytes += pick.bytes;
        media = media || CompressModel::isMedia(QString::fromStdString(pick.url));
    }
    stage_->setEnabled(!selected.empty());
    archive_->setEnabled(!selected.empty());
    compress_->setEnabled(media);
    // The third count is every pick in both lists, headings not included. For 4 old files and 3
    // downloads, with 2 ticked, the bar gets 2 of 7.
    trashBar_->setSelection(static_cast<int>(selected.size()), bytes,
                            static_cast<int>(model_.oldFiles().size() + downloads.size()));
    stack_->setCurrentWidget(page_);
}

}  // namespace korvane
