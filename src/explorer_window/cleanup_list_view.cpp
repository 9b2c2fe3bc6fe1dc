/*
 * Builds the Cleanup List page: either an empty state with links to other pages, or three figure
 * cards, the queued items in a FileListView and a bar of batch buttons, switched by a
 * FittingStack. Every queue change runs refresh, which rebuilds all rows and figures from
 * model_.queue(). Buttons, the context menu, the list's remove request and the Ctrl+Delete
 * shortcut only call into the model. Trashing goes through confirmTrash, which keeps at most one
 * confirmation open and calls cleanQueue only after that dialog closes with its trash button.
 */
#include "explorer_window/cleanup_list_view.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPushButton>
#include <QShortcut>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "cleanup/path_display.h"
#include "explorer/explorer_model.h"
#include "explorer_window/delete_key.h"
#include "explorer_window/file_list_view.h"
#include "index/disk_status.h"
#include "platform/path_parts.h"
#include "ui/bar_row.h"
#include "ui/byte_text.h"
#include "ui/card.h"
#include "ui/confirmation_dialog.h"
#include "ui/empty_state.h"
#include "ui/fitting_stack.h"
#include "ui/file_commands.h"
#include "ui/page.h"
#include "ui/prominent_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

// One figure card: the caption with its symbol over the value.
Card* stat(const QString& caption, const QString& icon, TextLabel*& value, QWidget* parent) {
    // The value label is handed back through the reference so the caller can name it and refresh
    // can fill it; it starts empty.
    auto* card = new Card(12, parent);
    card->body()->setSpacing(4);
    auto* line = new QHBoxLayout;
    line->setSpacing(4);
    line->addWidget(new SymbolIcon(icon, 10, Tone::secondary, card));
    line->addWidget(new TextLabel(caption, TextStyle::caption, Tone::secondary, card));
    line->addStretch(1);
    card->body()->addLayout(line);
    value = new TextLabel(QString(), TextStyle::title2, Tone::primary, card);
    value->setTextStyle(TextStyle::title2, QFont::DemiBold);
    value->setObjectName(QStringLiteral("value"));
    card->body()->addWidget(value);
    return card;
}

}  // namespace

CleanupListView::CleanupListView(ExplorerModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("cleanupListPage"));
    auto* actions = new QWidget;
    auto* actionRow = new QHBoxLayout(actions);
    actionRow->setContentsMargins(0, 0, 0, 0);
    auto* openMap = new ProminentButton(tr("Open Space Map"), actions);
    openMap->setObjectName(QStringLiteral("openSpaceMap"));
    auto* review = new QPushButton(tr("Review Old Files"), actions);
    review->setObjectName(QStringLiteral("reviewOldFiles"));
    actionRow->addWidget(openMap);
    actionRow->addWidget(review);
    // The empty state's buttons only switch the model's section; nothing in the queue changes.
    connect(openMap, &QPushButton::clicked, this, [this] { model_.setSection(ExplorerSection::map); });
    connect(review, &QPushButton::clicked, this, [this] { model_.setSection(ExplorerSection::oldFiles); });
    empty_ = new EmptyState(QStringLiteral("trash.slash"), tr("Nothing to Clean Yet"),
                            tr("Add folders and files from the Space Map, Old Files, Duplicates or Find. Everything "
                               "here moves to the Trash together, and Undo puts it all back."),
                            actions);
    empty_->setObjectName(QStringLiteral("emptyState"));

    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(14);
    auto* figures = new QHBoxLayout;
    figures->setSpacing(14);
    // Each card gets stretch 1, so the three figures share the row's width equally.
    figures->addWidget(stat(tr("Items"), QStringLiteral("doc.on.doc"), items_, content), 1);
    figures->addWidget(stat(tr("To free"), QStringLiteral("arrow.down.circle"), toFree_, content), 1);
    figures->addWidget(stat(tr("Free after emptying the Trash"), QStringLiteral("internaldrive"), freeAfter_, content),
                       1);
    items_->setObjectName(QStringLiteral("itemsValue"));
    toFree_->setObjectName(QStringLiteral("toFreeValue"));
    freeAfter_->setObjectName(QStringLiteral("freeAfterValue"));
    column->addLayout(figures);
    list_ = new FileListView(content);
    column->addWidget(list_, 1);

    auto* bar = new QWidget;
    auto* row = new BarRow(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* clear = new QPushButton(tr("Clear List"), bar);
    clear->setObjectName(QStringLiteral("clearList"));
    auto* archive = new QPushButton(tr("Move to Drive Instead…"), bar);
    archive->setObjectName(QStringLiteral("archive"));
    archive->setToolTip(tr("Keep these on an external drive instead of deleting them"));
    trash_ = new ProminentButton(tr("Move to Trash…"), bar);
    trash_->setObjectName(QStringLiteral("trash"));
    row->addWidget(clear);
    row->addWidget(archive);
    row->addStretch(1);
    row->addWidget(trash_);
    // The figures, the list and the bar form the filled page under a footer note; the stack holds
    // this page and the empty state.
    filled_ = new Page(tr("Protected places (system, cloud-synced folders, git data) can't be added."), content, bar);

    stack_ = new FittingStack(this);
    stack_->addWidget(empty_);
    stack_->addWidget(filled_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    // Window-wide while the page shows, wherever the keyboard focus is (the sidebar too).
    auto* shortcut = new QShortcut(deleteCommandKey(), this);
    shortcut->setObjectName(QStringLiteral("trashShortcut"));
    shortcut->setContext(Qt::WindowShortcut);
    connect(shortcut, &QShortcut::activated, this, [this] {
        // An empty queue ignores the key, so the shortcut never asks to move zero items.
        if (!model_.queue().items.empty()) confirmTrash();
    });
    connect(clear, &QPushButton::clicked, this, [this] { model_.clearQueue(); });
    // Archive passes every queued URL, in queue order, to the model in one call.
    connect(archive, &QPushButton::clicked, this, [this] {
        std::vector<std::string> urls;
        for (const QueuedItem& item : model_.queue().items) urls.push_back(item.url);
        model_.archive(urls);
    });
    connect(trash_, &QPushButton::clicked, this, &CleanupListView::confirmTrash);
    // Each menu captures its row's URL by value, so its actions still name that item after the
    // rows are rebuilt.
    list_->fillMenu = [this](QMenu& menu, const FileListRow& item) {
        const std::string url = item.url;
        menu.addAction(tr("Show in Files"), [url] { FileCommands::reveal(url); });
        menu.addAction(tr("Remove from List"), this, [this, url] { model_.unstage(url); });
    };
    // The list reports a row position. The URL is read from the list model's row at that position
    // before the model unstages it.
    connect(list_, &FileListView::removeRequested, this,
            [this](int at) { model_.unstage(list_->listModel()->rowAt(at).url); });
    connect(&model_, &ExplorerModel::queueChanged, this, &CleanupListView::refresh);
    refresh();
}

// A trailing slash counts as a folder without touching the disk. Otherwise the file system is
// asked once per URL and the answer is cached, so a path keeps its first answer. A path that does
// not exist counts as a file.
bool CleanupListView::isFolder(const std::string& url) {
    if (!url.empty() && url.back() == '/') return true;
    const auto found = folders_.find(url);
    if (found != folders_.end()) return found->second;
    const bool folder = QFileInfo(QString::fromStdString(url)).isDir();
    folders_.emplace(url, folder);
    return folder;
}

// The count and the total are read from the queue at call time, so the title matches the queue
// when the dialog opens.
QString CleanupListView::confirmationTitle() const {
    // "items" whatever the count, one included.
    return tr("Move ") + QString::number(model_.queue().items.size()) + tr(" items (") +
           sizeText(model_.queue().total()) + tr(") to the Trash?");
}

void CleanupListView::confirmTrash() {
    // A second request while a dialog is open does nothing. Because confirmation_ is a QPointer,
    // it also turns null if the dialog is destroyed elsewhere.
    if (confirmation_) return;
    const ConfirmationDialog asked = ConfirmationDialog::make(
        this,
        {confirmationTitle(),
         tr("You can undo this right afterwards, or put items back from the Trash until you empty it."),
         tr("Move to Trash"), true},
        QStringLiteral("confirmation"), QStringLiteral("confirmTrash"));
    QMessageBox* dialog = asked.dialog;
    QPushButton* trash = asked.action;
    confirmation_ = dialog;
    // finished fires for any kind of close. Only the trash button counts as a yes; Escape or
    // cancel leave the queue untouched.
    connect(dialog, &QMessageBox::finished, this, [this, dialog, trash] {
        const bool confirmed = dialog->clickedButton() == trash;
        // Disconnecting first keeps a later finished signal from running this handler again.
        // deleteLater frees the dialog once control returns to the event loop.
        dialog->disconnect(this);
        dialog->deleteLater();
        confirmation_ = nullptr;
        // The dialog has closed before the batch starts.
        if (confirmed) model_.cleanQueue();
    });
    dialog->open();
}

void CleanupListView::refresh() {
    const CleanupQueue& queue = model_.queue();
    // Clearing the rows here keeps stale items from lingering in the list behind the empty state.
    if (queue.items.empty()) {
        list_->listModel()->setRows({});
        stack_->setCurrentWidget(empty_);
        return;
    }
    std::vector<FileListRow> rows;
    rows.reserve(queue.items.size());
    for (const QueuedItem& item : queue.items) {
        FileListRow row;
        // A folder's URL may end in "/": its name and folder are those of the path without it.
        row.title = QString::fromStdString(lastPathComponent(item.url));
        row.detail = QString::fromStdString(item.source) + QStringLiteral(" · ") +
                     QString::fromStdString(PathDisplay::tilde(deletingLastPathComponent(item.url), model_.home()));
        row.bytes = item.bytes;
        row.path = QString::fromStdString(item.url);
        row.url = item.url;
        row.isFolder = isFolder(item.url);
        rows.push_back(std::move(row));
    }
    list_->listModel()->setRows(std::move(rows));
    // Free space is read from the disk on each refresh, not cached.
    const std::optional<DiskStatus> status = DiskStatus::read(model_.home());
    items_->setFullText(QString::number(queue.items.size()));
    toFree_->setFullText(sizeText(queue.total()));
    // Adds the queue's total to the current free space: 10 GB free with 2 GB queued shows 12 GB.
    // If the disk status can't be read, only the queue total shows.
    freeAfter_->setFullText(sizeText((status ? status->free : 0) + queue.total()));
    stack_->setCurrentWidget(filled_);
}

}  // namespace korvane
