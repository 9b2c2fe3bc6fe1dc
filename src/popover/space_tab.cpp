/*
 * Shows a header with a Folders/Files picker above a list that is rebuilt as a whole on each
 * refresh. Model signals about space, browsing and scanning, and a change of the picker, all go
 * through refresher_->request() rather than calling refresh directly. refresh picks one of three
 * modes: the big files, the folder currently browsed (with a Back button), or the top folders of
 * the home scan. Opening a folder row calls model_.browse and Back calls model_.browseBack, so the
 * model's browse path drives which mode is shown.
 */
#include "popover/space_tab.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "app/app_model.h"
#include "cleanup/path_display.h"
#include "popover/refresher.h"
#include "popover/sized_item_row.h"
#include "popover/text_button.h"
#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/layout_clear.h"
#include "ui/loading_line.h"
#include "ui/segmented_control.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// Secondary-tone message used in place of rows when a list is empty or still loading.
TextLabel* note(const QString& text) {
    auto* label = new TextLabel(text, TextStyle::callout, Tone::secondary);
    label->setObjectName(QStringLiteral("spaceNote"));
    return label;
}

}  // namespace

SpaceTab::SpaceTab(AppModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    setObjectName(QStringLiteral("spaceTab"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    auto* header = Layouts::row(8);
    auto* headerLayout = static_cast<QHBoxLayout*>(header->layout());
    headerLayout->addWidget(new TextLabel(QStringLiteral("Biggest Items"), TextStyle::headline));
    headerLayout->addStretch(1);
    // Folders is segment 0, Files segment 1.
    showPicker_ = new SegmentedControl(QStringList{QStringLiteral("Folders"), QStringLiteral("Files")});
    showPicker_->setObjectName(QStringLiteral("showPicker"));
    showPicker_->setFixedWidth(TypeScale::pixels(140));
    showPicker_->setAccessibleName(QStringLiteral("Show"));
    showPicker_->setFont(TypeScale::font(TextStyle::callout));
    // Index 1 of the picker means Files, any other index Folders.
    connect(showPicker_, &SegmentedControl::activated, this, [this](int index) { setShowFiles(index == 1); });
    headerLayout->addWidget(showPicker_);
    layout->addWidget(header);
    auto* list = Layouts::column(8);
    list_ = static_cast<QVBoxLayout*>(list->layout());
    layout->addWidget(list);

    refresher_ = new Refresher(this, [this] { refresh(); });
    const auto request = [this] { refresher_->request(); };
    connect(&model_, &AppModel::spaceChanged, this, request);
    connect(&model_, &AppModel::browseChanged, this, request);
    connect(&model_, &AppModel::scanningChanged, this, request);
    // One direct refresh so the list is filled right away, without waiting for a model signal.
    refresh();
}

void SpaceTab::setShowFiles(bool files) {
    // The picker is synced even when nothing changes, so a call from outside always shows the
    // matching segment; only a real change asks for a rebuild.
    showPicker_->setCurrentIndex(files ? 1 : 0);
    if (files == showFiles_) return;
    showFiles_ = files;
    refresher_->request();
}

void SpaceTab::refreshNow() {
    refresher_->refreshNow();
}

void SpaceTab::refresh() {
    refillLayout(list_, [&] {
        const std::string& home = model_.home();
        // Adds one row per item; the first item's bytes serve as the bar's largest for every row,
        // so bars are relative to it. An empty list returns before front() is touched.
        const auto rows = [&](const std::vector<FolderSize>& items, bool fullPath, bool openFolders) {
            if (items.empty()) return;
            const std::int64_t largest = items.front().bytes;
            for (const auto& item : items) {
                std::function<void()> open;
                // Only folders get an open action, and only in the folder modes; file rows get
                // none, so they show no chevron and ignore clicks.
                if (openFolders && item.isFolder) open = [this, url = item.url] { model_.browse(url); };
                list_->addWidget(new SizedItemRow(item, fullPath, largest, std::move(open), home));
            }
        };
        // Files mode: the empty note says whether a scan is still running, rows show full paths
        // and never open.
        if (showFiles_) {
            if (model_.bigFiles().empty()) {
                list_->addWidget(note(model_.isScanning() ? QStringLiteral("Scanning your home folder…")
                                                          : QStringLiteral("No files over 100 MB.")));
            }
            rows(model_.bigFiles(), true, false);
            return;
        }
        // A non-empty browse path means the browser is inside a folder; its last entry is the
        // folder on screen.
        if (!model_.browsePath().empty()) {
            auto* line = Layouts::row(6);
            auto* lineLayout = static_cast<QHBoxLayout*>(line->layout());
            auto* back = new QPushButton(Icons::icon(QStringLiteral("chevron.left")), QStringLiteral("Back"));
            back->setObjectName(QStringLiteral("browseBack"));
            back->setFlat(true);
            connect(back, &QPushButton::clicked, this, [this] { model_.browseBack(); });
            lineLayout->addWidget(back);
            // The end of a long path matters most: cut at its start.
            auto* where = new TextLabel(QString::fromStdString(PathDisplay::tilde(model_.browsePath().back(), home)),
                                        TextStyle::caption, Tone::secondary);
            where->setElide(Qt::ElideLeft);
            QFont mono = where->font();
            mono.setFamily(QStringLiteral("monospace"));
            mono.setStyleHint(QFont::Monospace);
            where->setFont(mono);
            where->setObjectName(QStringLiteral("browseFolder"));
            lineLayout->addWidget(where, 1);
            list_->addWidget(line);
            // While measuring, the loading line is shown and the rows below still reflect whatever
            // browseItems holds.
            if (model_.isBrowsing()) {
                list_->addWidget(new LoadingLine(QStringLiteral("Measuring…")));
            } else if (model_.browseItems().empty()) {
                list_->addWidget(note(QStringLiteral("Empty or not readable.")));
            }
            // No full paths here, since every item sits in the folder named above.
            rows(model_.browseItems(), false, true);
            return;
        }
        // Default mode: the home scan's top folders, which can be opened into the browser.
        if (model_.topFolders().empty()) {
            list_->addWidget(note(model_.isScanning() ? QStringLiteral("Scanning your home folder…")
                                                      : QStringLiteral("No data yet.")));
        }
        rows(model_.topFolders(), true, true);
    });
}

}  // namespace korvane
