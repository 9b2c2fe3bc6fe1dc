/*
 * Builds the Duplicates page as a stack of three forms: a start form with the minimum size and
 * noise settings, a progress form while the model searches, and a results page listing each group
 * under a heading row, with a bar of actions. Whenever one of five model signals fires, refresh
 * picks the form from the model's state and rebuilds all rows from duplicates() and
 * duplicateSelection(); a progress change updates only the bar. Settings, ticks, staging and
 * trashing all go to the model. The view keeps only moving_, set while a trash batch runs, to hold
 * its controls disabled.
 */
#include "explorer_window/duplicates_view.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QPointer>
#include <QProgressBar>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

#include "cleanup/path_display.h"
#include "explorer/explorer_model.h"
#include "explorer_window/file_list_view.h"
#include "platform/path_parts.h"
#include "ui/bar_row.h"
#include "ui/byte_text.h"
#include "ui/card.h"
#include "ui/divider.h"
#include "ui/empty_state.h"
#include "ui/fitting_stack.h"
#include "ui/icons.h"
#include "ui/keyboard_focus.h"
#include "ui/loading_line.h"
#include "ui/page.h"
#include "ui/page_intro.h"
#include "ui/prominent_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/toggle_switch.h"
#include "ui/trash_bar.h"
#include "ui/type_scale.h"
#include "ui/wrapping_check_box.h"

namespace korvane {

namespace {

// One title is shared by the start form's switch, its accessible name and the results bar's check
// box, so all three read the same.
QString noiseTitle() {
    return QObject::tr("Include developer and app files");
}

}  // namespace

DuplicatesView::DuplicatesView(ExplorerModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("duplicatesPage"));
    start_ = startForm();
    searching_ = searchingForm();

    list_ = new FileListView;
    auto* bar = new QWidget;
    auto* row = new BarRow(bar);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    auto* again = new QPushButton(tr("Search Again"), bar);
    again->setObjectName(QStringLiteral("searchAgain"));
    // Its words wrap when the window is too narrow for the bar on one line.
    noiseBox_ = new WrappingCheckBox(noiseTitle(), bar);
    noiseBox_->setObjectName(QStringLiteral("includeNoise"));
    stage_ = new QPushButton(tr("Add to Cleanup List"), bar);
    stage_->setObjectName(QStringLiteral("stage"));
    trashBar_ = new TrashBar(
        0, 0,
        [this] {
            // The kept copies are read again before anything moves, which takes a while
            // for big files: the page says it is busy until the model is done.
            setMoving(true);
            // The model calls back once the batch ends. The QPointer lets the callback skip the
            // view if it was destroyed in the meantime.
            const QPointer<DuplicatesView> self(this);
            model_.trashSelectedDuplicates([self] {
                if (self) self->setMoving(false);
            });
        },
        bar);
    trashBar_->setObjectName(QStringLiteral("trashBar"));
    movingLine_ = new LoadingLine(tr("Moving to the Trash…"), bar);
    movingLine_->setObjectName(QStringLiteral("moving"));
    movingLine_->hide();
    again_ = again;
    row->addWidget(again);
    row->addWidget(noiseBox_);
    row->addWidget(stage_);
    row->addWidget(movingLine_);
    row->addStretch(1);
    row->addWidget(trashBar_);
    page_ = new Page(QString(), list_, bar);
    page_->setObjectName(QStringLiteral("results"));

    stack_ = new FittingStack(this);
    stack_->addWidget(start_);
    stack_->addWidget(searching_);
    stack_->addWidget(page_);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(stack_);

    connect(again, &QPushButton::clicked, this, [this] { model_.findDuplicates(); });
    // Writes only when the value differs from the model's, so refresh echoing the model's value
    // back into this box does not set it again.
    connect(noiseBox_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != model_.includeNoiseDuplicates()) model_.setIncludeNoiseDuplicates(on);
    });
    connect(stage_, &QPushButton::clicked, this, [this] { model_.stageSelectedDuplicates(); });
    // A group number outside the model's current list is ignored.
    connect(list_, &FileListView::toggled, this, [this](int at) {
        const FileListRow& item = list_->listModel()->rowAt(at);
        const auto& groups = model_.duplicates();
        if (item.group < 0 || item.group >= static_cast<int>(groups.size())) return;
        // The model may publish while it checks; the group is copied first.
        const DuplicateGroup group = groups[static_cast<std::size_t>(item.group)];
        model_.toggleDuplicate(item.url, group);
    });
    // These five signals can change which form shows or what the rows say, so each one rebuilds
    // the page.
    for (auto signal : {&ExplorerModel::duplicatesChanged, &ExplorerModel::duplicateSelectionChanged,
                        &ExplorerModel::isFindingDuplicatesChanged, &ExplorerModel::includeNoiseDuplicatesChanged,
                        &ExplorerModel::duplicateMinSizeChanged}) {
        connect(&model_, signal, this, &DuplicatesView::refresh);
    }
    connect(&model_, &ExplorerModel::duplicateProgressChanged, this, &DuplicatesView::refreshProgress);
    refresh();
}

QWidget* DuplicatesView::startForm() {
    auto* form = new QWidget;
    auto* column = new QVBoxLayout(form);
    // The page's frame pads it, and scrolls it where the window is too short for it (a
    // small screen, a large font) rather than squeezing its rows over one another.
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(TypeScale::pixels(16));
    column->addStretch(1);
    auto* symbol = new SymbolIcon(QStringLiteral("doc.on.doc"), 40, Tone::secondary, form);
    column->addWidget(symbol, 0, Qt::AlignHCenter);
    auto* title = new TextLabel(tr("Find Duplicate Files"), TextStyle::title2, Tone::primary, form);
    title->setTextStyle(TextStyle::title2, QFont::DemiBold);
    column->addWidget(title, 0, Qt::AlignHCenter);
    auto* text = new TextLabel(tr("Finds files with identical content. One copy in each group is always kept, and "
                                  "hard links and clones (reflinks), which take no extra space, are marked."),
                               TextStyle::callout, Tone::secondary, form);
    text->setWordWrap(true);
    text->setAlignment(Qt::AlignHCenter);
    text->setFixedWidth(TypeScale::pixels(440));
    // A wrapped label centred in a column gets no height for its second line otherwise.
    text->setFixedHeight(text->heightForWidth(text->width()));
    column->addWidget(text, 0, Qt::AlignHCenter);

    auto* card = new Card(14, form);
    card->setFixedWidth(TypeScale::pixels(460));
    auto* grid = new QGridLayout;
    grid->setHorizontalSpacing(TypeScale::pixels(16));
    grid->setVerticalSpacing(TypeScale::pixels(12));
    auto cell = [card](const QString& name, const QString& caption) {
        auto* box = new QVBoxLayout;
        box->setSpacing(1);
        box->addWidget(new TextLabel(name, TextStyle::body, Tone::primary, card));
        box->addWidget(new TextLabel(caption, TextStyle::callout, Tone::secondary, card));
        return box;
    };
    grid->addLayout(cell(tr("Minimum file size"), tr("Smaller files rarely free much space")), 0, 0);
    minSize_ = new QComboBox(card);
    minSize_->setObjectName(QStringLiteral("minSize"));
    minSize_->setAccessibleName(tr("Minimum file size"));
    // Each choice stores its byte count as item data, so refresh can find the item matching the
    // model's value. The sizes are decimal: 1 MB is 1,000,000 bytes.
    minSize_->addItem(QStringLiteral("100 KB"), QVariant::fromValue<qlonglong>(100'000));
    minSize_->addItem(QStringLiteral("1 MB"), QVariant::fromValue<qlonglong>(1'000'000));
    minSize_->addItem(QStringLiteral("10 MB"), QVariant::fromValue<qlonglong>(10'000'000));
    minSize_->addItem(QStringLiteral("100 MB"), QVariant::fromValue<qlonglong>(100'000'000));
    grid->addWidget(minSize_, 0, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->addWidget(new Divider(Qt::Horizontal, card), 1, 0, 1, 2);
    grid->addLayout(cell(noiseTitle(), tr("node_modules, toolchains, caches and app bundles")), 2, 0);
    noiseSwitch_ = new ToggleSwitch(card);
    noiseSwitch_->setObjectName(QStringLiteral("includeNoiseSwitch"));
    noiseSwitch_->setAccessibleName(noiseTitle());
    grid->addWidget(noiseSwitch_, 2, 1, Qt::AlignRight | Qt::AlignVCenter);
    grid->setColumnStretch(0, 1);
    card->body()->addLayout(grid);
    column->addWidget(card, 0, Qt::AlignHCenter);

    auto* find = new ProminentButton(tr("Find Duplicates"), form);
    find->setObjectName(QStringLiteral("findDuplicates"));
    find->setIcon(Icons::icon(QStringLiteral("magnifyingglass")));
    find->setMinimumWidth(TypeScale::pixels(180));
    find->setDefault(true);
    column->addWidget(find, 0, Qt::AlignHCenter);
    // The default button outside a dialog: Return (and Enter) press it while the form shows,
    // wherever the focus is in the window.
    KeyboardFocus::setDefaultAction(find);
    column->addStretch(1);

    // activated fires only on a user's choice, not when refresh sets the index, so only the user
    // writes this setting to the model.
    connect(minSize_, &QComboBox::activated, this,
            [this] { model_.setDuplicateMinSize(minSize_->currentData().toLongLong()); });
    connect(noiseSwitch_, &QCheckBox::toggled, this, [this](bool on) {
        if (on != model_.includeNoiseDuplicates()) model_.setIncludeNoiseDuplicates(on);
    });
    connect(find, &QPushButton::clicked, this, [this] { model_.findDuplicates(); });
    auto* page = new Page(std::nullopt, form);
    page->setObjectName(QStringLiteral("startForm"));
    return page;
}

QWidget* DuplicatesView::searchingForm() {
    progress_ = new QProgressBar;
    progress_->setObjectName(QStringLiteral("progress"));
    // The model's progress fraction is shown in thousandths.
    progress_->setRange(0, 1000);
    progress_->setFixedWidth(TypeScale::pixels(320));
    progress_->setTextVisible(false);
    progress_->setMaximumHeight(8);
    auto* form =
        new EmptyState(QStringLiteral("doc.on.doc"), tr("Comparing Files…"),
                       tr("Only files of the same size are read, so this takes seconds, not minutes."), progress_);
    auto* page = new Page(std::nullopt, form);
    page->setObjectName(QStringLiteral("searchingForm"));
    return page;
}

QWidget* DuplicatesView::currentForm() const {
    return stack_->currentWidget();
}

// Sums each group's wasted bytes. For example, groups wasting 1 GB and 300 MB give "2 groups · ",
// then the size text of 1.3 GB, then the rest of the sentence.
QString DuplicatesView::intro(const ExplorerModel& model) {
    std::int64_t wasted = 0;
    for (const DuplicateGroup& group : model.duplicates()) wasted += group.wasted();
    return QString::number(model.duplicates().size()) + tr(" groups · ") + sizeText(wasted) +
           tr(" in extra copies. One copy in each group is always kept.");
}

// Staging stays disabled with an empty selection even after a move ends, just as in refresh.
void DuplicatesView::setMoving(bool moving) {
    moving_ = moving;
    movingLine_->setVisible(moving);
    again_->setEnabled(!moving);
    trashBar_->setEnabled(!moving);
    list_->setEnabled(!moving);
    stage_->setEnabled(!moving && !model_.duplicateSelection().empty());
}

void DuplicatesView::refreshProgress() {
    // The cast truncates: 0.4275 shows as 427, and 0.9999 as 999.
    progress_->setValue(static_cast<int>(model_.duplicateProgress() * 1000));
}

void DuplicatesView::refresh() {
    // findData returns -1 for a size that is not one of the four choices; max then falls back to
    // the first item, 100 KB.
    minSize_->setCurrentIndex(
        std::max(0, minSize_->findData(QVariant::fromValue<qlonglong>(model_.duplicateMinSize()))));
    noiseSwitch_->setChecked(model_.includeNoiseDuplicates());
    noiseBox_->setChecked(model_.includeNoiseDuplicates());
    // A running search takes precedence over existing results: the progress form shows until
    // isFindingDuplicates turns false.
    if (model_.isFindingDuplicates()) {
        refreshProgress();
        stack_->setCurrentWidget(searching_);
        return;
    }
    const auto& groups = model_.duplicates();
    // No groups, whether never searched or none found, returns to the start form with an empty
    // list and a zero trash selection.
    if (groups.empty()) {
        list_->listModel()->setRows({});
        trashBar_->setSelection(0, 0);
        stack_->setCurrentWidget(start_);
        return;
    }
    const auto& selection = model_.duplicateSelection();
    std::vector<FileListRow> rows;
    int ticked = 0;
    int files = 0;
    for (std::size_t g = 0; g < groups.size(); ++g) {
        const DuplicateGroup& group = groups[g];
        const int copies = static_cast<int>(group.files.size());
        // Files beyond the group's storage copies share storage. For example, 4 files with 2
        // storage copies give "2 share storage", while 0 leaves the heading's detail empty.
        const int shared = copies - group.storageCopies();
        FileListRow heading = FileListRow::heading(
            countedText(copies, "copy", "copies") + tr(" · ") + sizeText(group.bytes) + tr(" each"),
            shared > 0 ? QString::number(shared) + tr(" share storage") : QString());
        // The heading carries its group index too, so any row can be mapped back to groups[g].
        heading.group = static_cast<int>(g);
        rows.push_back(heading);
        for (const std::string& file : group.files) {
            FileListRow row;
            row.title = QString::fromStdString(lastPathComponent(file));
            row.detail = (group.isClone(file) ? tr("Clone, shares storage · ") : QString()) +
                         QString::fromStdString(PathDisplay::tilde(deletingLastPathComponent(file), model_.home()));
            row.path = QString::fromStdString(file);
            row.url = file;
            row.checkable = true;
            // Ticks come from the model's selection set, not from the list's previous state, so
            // each rebuild reflects the model.
            row.checked = selection.count(file) > 0;
            row.group = static_cast<int>(g);
            if (row.checked) ++ticked;
            ++files;
            rows.push_back(std::move(row));
        }
    }
    list_->listModel()->setRows(std::move(rows));
    page_->intro()->setFullText(intro(model_));
    // Checking moving_ keeps a refresh during a trash batch from enabling staging again.
    stage_->setEnabled(!moving_ && !selection.empty());
    // ticked and files count only file rows, never headings; the byte total comes from the model.
    trashBar_->setSelection(ticked, model_.selectedDuplicateBytes(), files);
    stack_->setCurrentWidget(page_);
}

}  // namespace korvane
