/*
 * Builds one cleaning category's row in the popover from an Inputs value and reports what the user
 * does through the Actions callbacks. Each change of inputs rebuilds the whole row: a main line
 * with state, badge, name, size and action, a result line when the row has a message, and, while
 * confirming, a panel that lists picks with tick boxes or shows the command and paths. Tick boxes
 * never keep a click's new state; they restore what the inputs say and ask the owner to flip it.
 * The only state kept across rebuilds is the open confirmation for emptying the Trash, held in
 * confirmingEmpty_.
 */
#include "popover/category_row_view.h"

#include <QCheckBox>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "cleanup/byte_format.h"
#include "cleanup/path_display.h"
#include "popover/refresher.h"
#include "popover/text_button.h"
#include "popover/tinted_button.h"
#include "ui/byte_text.h"
#include "ui/clean_icon.h"
#include "ui/colors.h"
#include "ui/layout_clear.h"
#include "ui/scroll_reveal.h"
#include "ui/spinner.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/view_place.h"

namespace korvane {

namespace {

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// The confirmation's ground: a faint rounded panel with a hairline edge.
class ConfirmPanel : public QWidget {
public:
    using QWidget::QWidget;

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        // The ground uses the secondary text colour at 10% opacity.
        shape.addRoundedRect(QRectF(rect()), 10, 10);
        QColor fill = Colors::secondaryText(palette());
        fill.setAlphaF(0.1f);
        painter.fillPath(shape, fill);
        // A half-point hairline just inside the edge.
        QPainterPath edgeShape;
        // A 0.5-wide pen centred on a path 0.25 inside covers 0 to 0.5 from the edge, so the line
        // ends exactly on the fill's border; the radius 9.75 = 10 − 0.25 keeps it parallel to the
        // fill's corners.
        edgeShape.addRoundedRect(QRectF(rect()).adjusted(0.25, 0.25, -0.25, -0.25), 9.75, 9.75);
        QColor edge = Colors::separator(palette());
        edge.setAlphaF(edge.alphaF() * 0.5f);
        painter.setPen(QPen(edge, 0.5));
        painter.drawPath(edgeShape);
    }
};

// The leading state column: 14 points, never narrower than the tick box the style draws
// at that size (a 13-pixel slot would cut a 14-pixel box).
int stateSlot() {
    return TypeScale::atLeastPixels(14);
}

// A fixed-width slot, so the badge and name stay in line whatever stands in front.
QWidget* slot(QWidget* content, int width) {
    // The frame has a fixed width and centres its content, so a spinner, a clock or a box all take
    // the same column.
    auto* frame = new QWidget;
    frame->setFixedWidth(width);
    auto* layout = new QHBoxLayout(frame);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(content, 0, Qt::AlignCenter);
    return frame;
}

QPushButton* smallButton(const QString& text, const QString& name) {
    // Each small button takes its label as its accessible name and uses the callout font.
    auto* button = new QPushButton(text);
    button->setObjectName(name);
    button->setAccessibleName(text);
    button->setFont(TypeScale::font(TextStyle::callout));
    return button;
}

}  // namespace

int CategoryRowView::badgeColumn() {
    // The badge's width plus the line's spacing; rebuild indents the confirmation panel by this
    // much so that it starts after the badge column.
    return TypeScale::atLeastPixels(badgePoints) + lineSpacing;
}

CategoryRowView::CategoryRowView(Inputs inputs, Actions actions, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("categoryRow"));
    // Set once from the first inputs; setInputs does not update it, so the property keeps the
    // first row's id even if later inputs name another.
    setProperty("categoryID", qt(inputs_.row.id()));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(6);
    rebuild();
}

void CategoryRowView::setInputs(Inputs inputs) {
    // Equal inputs skip the rebuild, so repeated identical updates leave the widgets and their
    // focus untouched.
    if (inputs == inputs_) return;
    // Must be computed before inputs_ is replaced: only a change from not confirming to confirming
    // reveals the panel.
    const bool opening = inputs.isConfirming && !inputs_.isConfirming;
    inputs_ = std::move(inputs);
    rebuild();
    // What "Clean" or "Choose…" opened may lie below the visible part of the popover.
    if (opening) {
        if (auto* panel = findChild<QWidget*>(QStringLiteral("confirmPanel"))) revealWhenLaidOut(panel);
    }
}

bool CategoryRowView::nothingSelected(const std::optional<std::vector<PickRow>>& picks) {
    // No pick list means the category is cleaned as a whole, so the buttons stay enabled; a
    // present but empty list counts as nothing selected.
    if (!picks) return false;
    for (const auto& pick : *picks) {
        if (pick.isSelected) return false;
    }
    return true;
}

QString CategoryRowView::amountToRemove(const Inputs& inputs) {
    // With picks the title shows the total of the ticked picks, otherwise the row's measured size.
    if (inputs.picks) return sizeText(inputs.selectedBytes);
    return inputs.row.bytes ? sizeText(*inputs.row.bytes) : QString();
}

void CategoryRowView::rebuild() {
    // The list around the row keeps its place, and so does the focus: a pick's box is known
    // by its pick's url, so Space changes the pick the user chose, not the first one.
    refillLayout(layout_, [this] {
        layout_->addWidget(mainLine());
        if (inputs_.row.message) layout_->addWidget(resultLine());
        if (inputs_.isConfirming) {
            auto* indented = new QWidget;
            auto* inset = new QHBoxLayout(indented);
            inset->setContentsMargins(badgeColumn(), 0, 0, 0);
            inset->addWidget(confirmPanel());
            layout_->addWidget(indented);
        }
    });
}

QWidget* CategoryRowView::mainLine() {
    const CategoryRow& row = inputs_.row;
    auto* line = Layouts::row(lineSpacing);
    line->setObjectName(QStringLiteral("mainLine"));
    auto* layout = static_cast<QHBoxLayout*>(line->layout());

    // isSelected has a value only in selection mode, and only then does the leading state column
    // appear.
    if (inputs_.isSelected) {
        if (row.isCleaning) {
            layout->addWidget(slot(new Spinner(12), stateSlot()));
        } else if (inputs_.isQueued) {
            auto* clock =
                new SymbolIcon(QStringLiteral("clock"), TypeScale::referenceSize(TextStyle::caption), Tone::secondary);
            clock->setObjectName(QStringLiteral("queued"));
            layout->addWidget(slot(clock, stateSlot()));
        } else {
            auto* box = new QCheckBox;
            box->setObjectName(QStringLiteral("selectBox"));
            box->setAccessibleName(QStringLiteral("Select ") + qt(row.category.name));
            box->setChecked(*inputs_.isSelected);
            // Boxes of rows that cannot be cleaned are shown but disabled.
            box->setEnabled(row.canClean());
            // The box shows the popover's selection; a click only asks to flip it.
            connect(box, &QCheckBox::clicked, this, [this, box] {
                // Restoring the shown value first means a click never changes the box by itself;
                // the owner's new inputs rebuild it with the new state.
                box->setChecked(inputs_.isSelected.value_or(false));
                if (actions_.onToggleSelect) actions_.onToggleSelect();
            });
            layout->addWidget(slot(box, stateSlot()));
        }
    }
    layout->addWidget(new CleanIcon(qt(row.category.id), badgePoints));
    auto* name = new TextLabel(qt(row.category.name));
    name->setElide(Qt::ElideRight);
    name->setObjectName(QStringLiteral("name"));
    name->setToolTip(qt(row.category.note));
    // The name elides at the right but never shrinks below 40 points, so the size beside it keeps
    // its place.
    name->setMinimumWidth(TypeScale::pixels(40));
    layout->addWidget(name, 1);
    layout->addSpacing(6);
    auto* size =
        new TextLabel(row.bytes ? sizeText(*row.bytes) : QStringLiteral("—"), TextStyle::body, Tone::secondary);
    size->setObjectName(QStringLiteral("size"));
    size->setSizePolicy(QSizePolicy::Fixed, QSizePolicy::Preferred);
    layout->addWidget(size);

    // Outside selection mode a cleaning row shows a spinner in a 58-point slot; in selection mode
    // the spinner already stands in front, so the trailing side shows "Cleaning…" instead.
    if (row.isCleaning && !inputs_.isSelected) {
        layout->addWidget(slot(new Spinner(16), TypeScale::pixels(58)));
    } else if (row.isCleaning || inputs_.isQueued) {
        auto* state = new TextLabel(row.isCleaning ? QStringLiteral("Cleaning…") : QStringLiteral("Waiting…"),
                                    TextStyle::caption, Tone::secondary);
        state->setObjectName(QStringLiteral("state"));
        layout->addWidget(state);
    } else if (!inputs_.isSelected) {
        auto* button = smallButton(inputs_.picks ? QStringLiteral("Choose…") : QStringLiteral("Clean"),
                                   QStringLiteral("cleanButton"));
        // The button stays disabled while this row's confirmation is open, so "Clean" cannot open
        // it twice.
        button->setEnabled(row.canClean() && !inputs_.isConfirming);
        connect(button, &QPushButton::clicked, this, [this] {
            if (actions_.onClean) actions_.onClean();
        });
        layout->addWidget(button);
    }
    return line;
}

QWidget* CategoryRowView::resultLine() {
    const CategoryRow& row = inputs_.row;
    Tone tone = Tone::secondary;
    // Errors take the danger tone, a move to the Trash or a positive freed amount takes success,
    // and any other message stays secondary.
    if (row.isError) {
        tone = Tone::danger;
    } else if (row.trashed || row.lastFreed > 0) {
        tone = Tone::success;
    }
    auto* line = Layouts::row(6);
    line->setObjectName(QStringLiteral("resultLine"));
    auto* layout = static_cast<QHBoxLayout*>(line->layout());
    auto* symbol = new SymbolIcon(
        row.isError ? QStringLiteral("exclamationmark.triangle.fill") : QStringLiteral("checkmark.circle.fill"),
        TypeScale::referenceSize(TextStyle::caption), tone);
    layout->addWidget(symbol, 0, Qt::AlignTop);
    auto* message = new TextLabel(qt(*row.message), TextStyle::caption, tone);
    message->setObjectName(QStringLiteral("message"));
    message->setWordWrap(true);
    layout->addWidget(message, 1);
    // Undo and the Trash buttons appear only after a move to the Trash; Undo also needs items to
    // put back.
    if (row.trashed) {
        if (!row.undoItems.empty()) {
            auto* undo = new TextButton(QStringLiteral("Undo"), TextStyle::caption);
            undo->setObjectName(QStringLiteral("undoButton"));
            connect(undo, &QPushButton::clicked, this, [this] {
                if (actions_.onUndo) actions_.onUndo();
            });
            layout->addWidget(undo, 0, Qt::AlignTop);
        }
        if (!confirmingEmpty_) {
            auto* empty = new TextButton(QStringLiteral("Empty Trash…"), TextStyle::caption);
            empty->setObjectName(QStringLiteral("emptyTrashButton"));
            empty->setToolTip(QStringLiteral("Permanently deletes everything in the Trash, which frees the space"));
            connect(empty, &QPushButton::clicked, this, [this] {
                // The two-step confirmation lives only in this view, so it survives rebuilds from
                // new inputs until Cancel or the emptying action resets it.
                confirmingEmpty_ = true;
                // Queued, so the row is rebuilt after this click handler has returned and not
                // while the clicked button is still handling its signal.
                QMetaObject::invokeMethod(this, &CategoryRowView::rebuild, Qt::QueuedConnection);
            });
            layout->addWidget(empty, 0, Qt::AlignTop);
        } else {
            auto* everything =
                new TextButton(QStringLiteral("Empty everything in the Trash"), TextStyle::caption, Tone::danger);
            everything->setObjectName(QStringLiteral("emptyEverythingButton"));
            everything->setWeight(QFont::Bold);
            connect(everything, &QPushButton::clicked, this, [this] {
                // The confirmation closes before the action is asked for, and the queued rebuild
                // runs only after onEmptyTrash returns.
                confirmingEmpty_ = false;
                QMetaObject::invokeMethod(this, &CategoryRowView::rebuild, Qt::QueuedConnection);
                if (actions_.onEmptyTrash) actions_.onEmptyTrash();
            });
            layout->addWidget(everything, 0, Qt::AlignTop);
            auto* cancel = new TextButton(QStringLiteral("Cancel"), TextStyle::caption);
            cancel->setObjectName(QStringLiteral("cancelEmptyButton"));
            ViewPlace::markCancel(cancel);
            connect(cancel, &QPushButton::clicked, this, [this] {
                confirmingEmpty_ = false;
                QMetaObject::invokeMethod(this, &CategoryRowView::rebuild, Qt::QueuedConnection);
            });
            layout->addWidget(cancel, 0, Qt::AlignTop);
        }
    }
    return line;
}

QWidget* CategoryRowView::confirmPanel() {
    const CleanCategory& category = inputs_.row.category;
    // The panel paints only its ground; the 10-pixel margins of the layout inside keep the text
    // clear of the rounded edge.
    auto* panel = new ConfirmPanel;
    panel->setObjectName(QStringLiteral("confirmPanel"));
    auto* layout = new QVBoxLayout(panel);
    layout->setContentsMargins(10, 10, 10, 10);
    layout->setSpacing(6);
    auto* title =
        new TextLabel(QStringLiteral("Remove ") + amountToRemove(inputs_) + QStringLiteral("?"), TextStyle::callout);
    title->setTextStyle(TextStyle::callout, QFont::Bold);
    title->setObjectName(QStringLiteral("confirmTitle"));
    layout->addWidget(title);
    auto* note = new TextLabel(qt(category.note), TextStyle::caption, Tone::secondary);
    note->setWordWrap(true);
    layout->addWidget(note);
    if (inputs_.picks) {
        layout->addWidget(checklist(*inputs_.picks));
    } else {
        QFont mono = TypeScale::font(TextStyle::caption);
        mono.setFamily(QStringLiteral("monospace"));
        mono.setStyleHint(QFont::Monospace);
        if (category.command) {
            // A category with a command shows that command in monospace above its folder list.
            auto* runs = new TextLabel(QStringLiteral("Delete now runs: ") + qt(*category.command), TextStyle::caption);
            runs->setObjectName(QStringLiteral("command"));
            runs->setFont(mono);
            runs->setWordWrap(true);
            layout->addWidget(runs);
            if (!category.isDocker) {
                auto* fallback = new TextLabel(
                    QStringLiteral("If that tool isn't available, the folders below are emptied instead."),
                    TextStyle::caption, Tone::secondary);
                fallback->setObjectName(QStringLiteral("fallback"));
                fallback->setWordWrap(true);
                layout->addWidget(fallback);
            }
        }
        for (const auto& path : category.paths) {
            auto* line = new TextLabel(
                qt(inputs_.home.empty() ? PathDisplay::tilde(path) : PathDisplay::tilde(path, inputs_.home)),
                TextStyle::caption);
            line->setFont(mono);
            line->setElideMiddle(true);
            line->setObjectName(QStringLiteral("path"));
            layout->addWidget(line);
        }
        auto* explanation = new TextLabel(
            QStringLiteral("Delete now frees the space straight away. Move to Trash keeps a copy you can put back, but "
                           "frees nothing until you empty the Trash."),
            TextStyle::caption2, Tone::secondary);
        explanation->setWordWrap(true);
        layout->addWidget(explanation);
    }
    auto* buttons = Layouts::row(8);
    auto* row = static_cast<QHBoxLayout*>(buttons->layout());
    // With a pick list in which nothing is ticked both remove buttons are disabled; categories
    // without picks are never blocked here.
    const bool nothing = nothingSelected(inputs_.picks);
    auto* deleteNow = new TintedButton(QStringLiteral("Delete Now"), Tone::danger);
    deleteNow->setObjectName(QStringLiteral("deleteNowButton"));
    deleteNow->setEnabled(!nothing);
    connect(deleteNow, &QPushButton::clicked, this, [this] {
        if (actions_.onConfirm) actions_.onConfirm(CleanMode::deleteNow);
    });
    row->addWidget(deleteNow);
    auto* toTrash = smallButton(QStringLiteral("Move to Trash"), QStringLiteral("moveToTrashButton"));
    // Move to Trash is never enabled for Docker categories.
    toTrash->setEnabled(!category.isDocker && !nothing);
    connect(toTrash, &QPushButton::clicked, this, [this] {
        if (actions_.onConfirm) actions_.onConfirm(CleanMode::moveToTrash);
    });
    row->addWidget(toTrash);
    row->addStretch(1);
    auto* cancel = smallButton(QStringLiteral("Cancel"), QStringLiteral("cancelButton"));
    ViewPlace::markCancel(cancel);
    connect(cancel, &QPushButton::clicked, this, [this] {
        if (actions_.onCancel) actions_.onCancel();
    });
    row->addWidget(cancel);
    layout->addWidget(buttons);
    return panel;
}

QWidget* CategoryRowView::checklist(const std::vector<PickRow>& picks) {
    auto* list = Layouts::column(6);
    list->setObjectName(QStringLiteral("checklist"));
    auto* layout = static_cast<QVBoxLayout*>(list->layout());
    auto* header = Layouts::row(8);
    auto* headerLayout = static_cast<QHBoxLayout*>(header->layout());
    // The header counts ticked picks against all picks: 3 ticked of 5 gives "3 of 5 selected".
    const auto ticked = std::count_if(picks.begin(), picks.end(), [](const PickRow& pick) { return pick.isSelected; });
    auto* count = new TextLabel(QStringLiteral("%1 of %2 selected").arg(ticked).arg(picks.size()), TextStyle::caption,
                                Tone::secondary);
    count->setObjectName(QStringLiteral("pickCount"));
    headerLayout->addWidget(count);
    headerLayout->addStretch(1);
    auto* all = new TextButton(QStringLiteral("All"), TextStyle::caption);
    all->setObjectName(QStringLiteral("allPicksButton"));
    connect(all, &QPushButton::clicked, this, [this] {
        if (actions_.onSelectAllPicks) actions_.onSelectAllPicks(true);
    });
    headerLayout->addWidget(all);
    auto* none = new TextButton(QStringLiteral("None"), TextStyle::caption);
    none->setObjectName(QStringLiteral("noPicksButton"));
    connect(none, &QPushButton::clicked, this, [this] {
        if (actions_.onSelectAllPicks) actions_.onSelectAllPicks(false);
    });
    headerLayout->addWidget(none);
    layout->addWidget(header);

    auto* items = Layouts::column(6);
    items->layout()->setContentsMargins(0, 0, 6, 0);
    for (const auto& pick : picks) {
        auto* item = Layouts::row(8);
        auto* itemLayout = static_cast<QHBoxLayout*>(item->layout());
        auto* box = new QCheckBox;
        box->setObjectName(QStringLiteral("pickBox"));
        // The url property identifies the box across rebuilds, since each rebuild creates new
        // boxes.
        box->setProperty("url", qt(pick.url));
        box->setAccessibleName(qt(pick.title));
        box->setChecked(pick.isSelected);
        // The captured selection is the state at build time; restoring it keeps the box showing
        // the inputs until the owner rebuilds the list.
        connect(box, &QCheckBox::clicked, this, [this, box, url = pick.url, selected = pick.isSelected] {
            box->setChecked(selected);
            if (actions_.onTogglePick) actions_.onTogglePick(url);
        });
        itemLayout->addWidget(box, 0, Qt::AlignTop);
        auto* words = Layouts::column(1);
        auto* title = new TextLabel(qt(pick.title), TextStyle::callout);
        title->setElideMiddle(true);
        words->layout()->addWidget(title);
        auto* detail = new TextLabel(qt(pick.detail), TextStyle::caption2, Tone::secondary);
        detail->setElideMiddle(true);
        words->layout()->addWidget(detail);
        itemLayout->addWidget(words, 1);
        auto* size = new TextLabel(sizeText(pick.bytes), TextStyle::caption, Tone::secondary);
        itemLayout->addWidget(size, 0, Qt::AlignTop);
        items->layout()->addWidget(item);
    }
    auto* scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("picks"));
    // Tab goes from box to box and the list scrolls to each; the list itself shows no focus.
    scroll->setFocusPolicy(Qt::NoFocus);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    scroll->setWidget(items);
    scroll->setMaximumHeight(220);
    // Short lists show in full and long ones scroll: items needing 130 pixels get a 130-pixel
    // minimum, while items needing 400 pixels are capped at 220.
    scroll->setMinimumHeight(std::min(220, items->sizeHint().height()));
    // Neither the viewport nor the item widget fills its background, so the panel's tinted ground
    // shows through.
    scroll->viewport()->setAutoFillBackground(false);
    items->setAutoFillBackground(false);
    layout->addWidget(scroll);
    return list;
}

}  // namespace korvane
