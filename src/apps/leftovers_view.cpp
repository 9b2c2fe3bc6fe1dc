/*
 * Shows the model's leftovers as one tickable row per id, with badge, id, detail, total size and a
 * reveal button, above a bar that trashes the selection. All state lives in AppsModel: rebuild
 * redraws every row from it whenever the list, the selection or the loading flag changes, and
 * after an appearance switch. Showing the page starts a load only while the list is empty. A row's
 * tick writes the new selection back to the model rather than to the row.
 */
#include "apps/leftovers_view.h"

#include <QEvent>
#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QTimer>
#include <QVBoxLayout>

#include "apps/apps_model.h"
#include "apps/apps_text.h"
#include "apps/fitted_intro_view.h"
#include "apps/leftovers.h"
#include "cleanup/byte_format.h"
#include "ui/check_row.h"
#include "ui/colors.h"
#include "ui/empty_state.h"
#include "ui/file_commands.h"
#include "ui/layout_clear.h"
#include "ui/page_intro.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/trash_bar.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// The group's badge: a package symbol in white on the id's own colour.
class GroupBadge : public QWidget {
public:
    // A square of 28 scaled pixels with the symbol centred; the colour is fixed when the badge is
    // made.
    explicit GroupBadge(const QString& id) : colour_(Colors::forName(id, 1)) {
        setFixedSize(TypeScale::pixels(28), TypeScale::pixels(28));
        auto* layout = new QHBoxLayout(this);
        layout->setContentsMargins(0, 0, 0, 0);
        auto* symbol = new SymbolIcon(QStringLiteral("shippingbox.fill"), 15);
        symbol->setFixedColor(Qt::white);
        layout->addWidget(symbol, 0, Qt::AlignCenter);
    }

protected:
    // Only the rounded, outline-free ground is painted; the child symbol draws itself on top.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour_);
        painter.drawRoundedRect(rect(), 7, 7);
    }

private:
    QColor colour_;
};

}  // namespace

// The scroll area and the empty state both take stretch 1; rebuild shows exactly one of them.
LeftoversView::LeftoversView(AppsModel& model, QWidget* parent) : QWidget(parent), model_(model) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(8);
    layout->addWidget(fittedIntro(
        tr("Support files named after apps that are no longer installed. The desktop's own, shared folders and "
           "anything from a vendor whose app you still have are left out. They only go to the Trash.")));
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(0);
    scroll->setWidget(list);
    layout->addWidget(scroll, 1);
    empty_ = new EmptyState(QStringLiteral("checkmark.seal"), tr("No Leftovers"),
                            tr("No support files from deleted apps were found."));
    empty_->setObjectName(QStringLiteral("emptyState"));
    layout->addWidget(empty_, 1);
    // Starts at zero counts; refreshBar fills in the real ones on every rebuild.
    bar_ = new TrashBar(0, 0, [this] { model_.trashSelectedLeftovers(); });
    layout->addWidget(bar_);
    connect(&model_, &AppsModel::leftoversChanged, this, &LeftoversView::rebuild);
    connect(&model_, &AppsModel::leftoverSelectionChanged, this, &LeftoversView::rebuild);
    connect(&model_, &AppsModel::loadingLeftoversChanged, this, &LeftoversView::rebuild);
    rebuild();
}

// A page shown again with results keeps them; an empty result is searched again on each showing.
void LeftoversView::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (model_.leftovers().empty()) model_.loadLeftovers();
}

void LeftoversView::changeEvent(QEvent* event) {
    QWidget::changeEvent(event);
    // The rows' alternating grounds are colours of the appearance they were made in: make
    // them again on a switch, or a dark page keeps light rows under light text.
    if (event->type() == QEvent::PaletteChange) QTimer::singleShot(0, this, &LeftoversView::rebuild);
}

void LeftoversView::rebuild() {
    refillLayout(rows_, [&] {
        const auto& selection = model_.leftoverSelection();
        int index = 0;
        for (const auto& [id, items] : Leftovers::grouped(model_.leftovers())) {
            std::int64_t bytes = 0;
            // True only when every item of the group is selected; each group has at least one
            // item, since grouped builds groups from items.
            bool ticked = true;
            for (const auto& item : items) {
                bytes += item.bytes;
                ticked = ticked && selection.contains(item.url);
            }
            auto* content = new QWidget;
            auto* row = new QHBoxLayout(content);
            row->setContentsMargins(0, 0, 0, 0);
            row->setSpacing(10);
            row->addWidget(new GroupBadge(QString::fromStdString(id)));
            auto* texts = new QVBoxLayout;
            texts->setSpacing(1);
            auto* title = new TextLabel(QString::fromStdString(id));
            title->setObjectName(QStringLiteral("groupId"));
            title->setElideMiddle(true);
            texts->addWidget(title);
            auto* detail = new TextLabel(QString::fromStdString(AppsText::leftoverGroupDetail(items, model_.home())),
                                         TextStyle::callout, Tone::secondary);
            detail->setObjectName(QStringLiteral("groupDetail"));
            detail->setMaxLines(2);
            texts->addWidget(detail);
            row->addLayout(texts, 1);
            auto* size =
                new TextLabel(QString::fromStdString(ByteFormat::longText(bytes)), TextStyle::body, Tone::secondary);
            row->addWidget(size);
            auto* reveal = new SymbolButton(QStringLiteral("arrow.right.circle.fill"), 14);
            reveal->setToolTip(tr("Show in Files"));
            reveal->setAccessibleName(tr("Show in Files"));
            // Reveal gets all paths of the group at once.
            std::vector<std::string> all;
            for (const auto& item : items) all.push_back(item.url);
            connect(reveal, &QToolButton::clicked, this, [all] { FileCommands::reveal(all); });
            row->addWidget(reveal);
            std::vector<std::string> urls;
            for (const auto& item : items) urls.push_back(item.url);
            auto* check = new CheckRow(
                ticked,
                [this, urls, ticked] {
                    auto selected = model_.leftoverSelection();
                    for (const auto& url : urls) {
                        if (ticked)
                            selected.erase(url);
                        else
                            selected.insert(url);
                    }
                    model_.setLeftoverSelection(std::move(selected));
                },
                content);
            check->setObjectName(QStringLiteral("group"));
            check->setAccessibleName(QString::fromStdString(id));
            check->setContentsMargins(8, 2, 8, 2);
            check->setAutoFillBackground(true);
            QPalette colours = check->palette();
            // Even rows get surface level 1, odd rows 0, taken from the view's palette at build
            // time.
            colours.setColor(QPalette::Window, Colors::surface(index % 2 == 0 ? 1 : 0, palette()));
            check->setPalette(colours);
            rows_->addWidget(check);
            ++index;
        }
        // Keeps the rows at the top when they fill less than the scroll area.
        rows_->addStretch(1);
        // While loading, the empty state stays hidden, even with no leftovers yet.
        const bool showEmpty = model_.leftovers().empty() && !model_.isLoadingLeftovers();
        empty_->setVisible(showEmpty);
        // list, its viewport, then the scroll area: the whole scroll area is hidden, not only the
        // list.
        rows_->parentWidget()->parentWidget()->parentWidget()->setVisible(!showEmpty);
        refreshBar();
    });
}

// The count is the selection's size; bytes add up only leftovers still listed whose path is
// selected; the third figure is the total number listed.
void LeftoversView::refreshBar() {
    std::int64_t bytes = 0;
    for (const auto& leftover : model_.leftovers()) {
        if (model_.leftoverSelection().contains(leftover.url)) bytes += leftover.bytes;
    }
    bar_->setSelection(static_cast<int>(model_.leftoverSelection().size()), bytes,
                       static_cast<int>(model_.leftovers().size()));
}

}  // namespace korvane
