#include "popover/clean_list.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

#include "app/app_model.h"
#include "cleanup/byte_format.h"
#include "cleanup/usage_profile.h"
#include "popover/popover_state.h"
#include "popover/refresher.h"
#include "ui/byte_text.h"
#include "ui/colors.h"
#include "ui/divider.h"
#include "ui/group_heading.h"
#include "ui/icons.h"
#include "ui/layout_clear.h"
#include "ui/type_scale.h"
#include "ui/view_place.h"

namespace korvane {

namespace {

constexpr std::int64_t smallBelow = 50'000'000;

QString qt(const std::string& text) {
    return QString::fromStdString(text);
}

// A divider starting past the rows' badge column, under their names.
QWidget* indentedDivider() {
    auto* holder = new QWidget;
    auto* layout = new QHBoxLayout(holder);
    layout->setContentsMargins(CategoryRowView::badgeColumn(), 0, 0, 0);
    layout->addWidget(new Divider);
    return holder;
}

}  // namespace

// The group heading's box: a bare symbol in a tone, with a help text.
class TickButton : public QToolButton {
public:
    explicit TickButton(QWidget* parent = nullptr) : QToolButton(parent) {
        setObjectName(QStringLiteral("groupTick"));
        setAutoRaise(true);
        setCursor(Qt::PointingHandCursor);
        const int side = TypeScale::atLeastPixels(18);
        setFixedSize(side, side);
    }
    void present(const QString& symbol, Tone tone, const QString& help) {
        symbol_ = symbol;
        tone_ = tone;
        setToolTip(help);
        setAccessibleName(help);
        update();
    }
    const QString& symbol() const { return symbol_; }

protected:
    // Drawn rather than taken from the icon theme, whose "checkbox" shows a tick even
    // for the empty box.
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = Colors::of(tone_, palette());
        // The box is drawn 13 points wide and grows as the rows' own boxes do.
        const QPointF centre = QRectF(rect()).center();
        const qreal grown = width() / 18.0;
        painter.translate(centre);
        painter.scale(grown, grown);
        painter.translate(-centre);
        const QRectF box(centre - QPointF(6.5, 6.5), QSizeF(13, 13));
        if (symbol_ == QLatin1String("square")) {
            painter.setPen(QPen(colour, 1.3));
            painter.drawRoundedRect(box.adjusted(0.65, 0.65, -0.65, -0.65), 3, 3);
            return;
        }
        painter.setPen(Qt::NoPen);
        painter.setBrush(colour);
        painter.drawRoundedRect(box, 3, 3);
        painter.setPen(QPen(Colors::readableText(colour), 1.6, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
        if (symbol_ == QLatin1String("minus.square.fill")) {
            painter.drawLine(QPointF(box.left() + 3.5, box.center().y()), QPointF(box.right() - 3.5, box.center().y()));
        } else {
            const QPointF points[] = {{box.left() + 3.2, box.center().y() + 0.3},
                                      {box.left() + 5.6, box.bottom() - 3.4},
                                      {box.right() - 3.0, box.top() + 3.6}};
            painter.drawPolyline(points, 3);
        }
    }

private:
    QString symbol_ = QStringLiteral("square");
    Tone tone_ = Tone::secondary;
};

// The line that opens and closes a fold of small rows.
class FoldButton : public QAbstractButton {
public:
    explicit FoldButton(QWidget* parent = nullptr) : QAbstractButton(parent) {
        setObjectName(QStringLiteral("smallItems"));
        setCursor(Qt::PointingHandCursor);
        setFont(TypeScale::font(TextStyle::callout));
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    }
    void present(int count, bool open, std::int64_t total) {
        setText(countedText(count, "small item"));
        setAccessibleName(text());
        open_ = open;
        total_ = sizeText(total);
        update();
    }
    const QString& total() const { return total_; }
    QSize sizeHint() const override { return {200, QFontMetrics(font()).height() + 4}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        const QColor ink = Colors::secondaryText(palette());
        painter.setPen(ink);
        painter.setFont(font());
        const QFontMetrics metrics(font());
        const int textWidth = metrics.horizontalAdvance(text());
        painter.drawText(QRect(0, 0, textWidth, height()), Qt::AlignLeft | Qt::AlignVCenter, text());
        const int chevron = metrics.ascent() - 2;
        painter.drawPixmap(QRect(textWidth + 4, (height() - chevron) / 2, chevron, chevron),
                           Icons::pixmap(open_ ? QStringLiteral("chevron.down") : QStringLiteral("chevron.right"),
                                         chevron, ink, devicePixelRatioF()));
        painter.drawText(rect(), Qt::AlignRight | Qt::AlignVCenter, total_);
    }

private:
    bool open_ = false;
    QString total_;
};

CleanList::CleanList(AppModel& model, PopoverState& state, QWidget* parent)
    : QWidget(parent), model_(model), state_(state) {
    setObjectName(QStringLiteral("cleanList"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
    refresher_ = new Refresher(this, [this] { refresh(); });
    const auto request = [this] { refresher_->request(); };
    connect(&model_, &AppModel::rowsChanged, this, request);
    connect(&model_, &AppModel::picksChanged, this, request);
    connect(&model_, &AppModel::queuedCleansChanged, this, request);
    connect(&state_, &PopoverState::confirmingChanged, this, request);
    connect(&state_, &PopoverState::selectionChanged, this, request);
    connect(&model_.settings(), &Settings::changed, this, [this](const QString& key) {
        if (key == QLatin1String("usageProfiles")) refresher_->request();
    });
    refresh();
}

std::vector<CleanGroups::Arranged> CleanList::arrangement(const std::vector<CategoryRow>& rows,
                                                          const std::set<UsageProfile>& profiles) {
    std::vector<CleanGroups::Row> pairs;
    pairs.reserve(rows.size());
    for (const auto& row : rows) {
        CleanGroups::Row pair{row.id(), row.bytes};
        if (row.message && !(row.bytes && *row.bytes > smallBelow)) pair.arrangeAs = smallBelow;
        pairs.push_back(std::move(pair));
    }
    return CleanGroups::arrange(pairs, smallBelow, profiles);
}

void CleanList::refreshNow() {
    refresher_->refreshNow();
}

const CategoryRow* CleanList::findRow(const std::string& id) const {
    for (const auto& row : model_.rows()) {
        if (row.id() == id) return &row;
    }
    return nullptr;
}

CategoryRowView* CleanList::rowView(const std::string& id) const {
    const auto found = views_.find(id);
    return found == views_.end() ? nullptr : found->second;
}

void CleanList::refresh() {
    const auto profiles =
        UsageProfiles::decode(model_.settings().stringValue(QStringLiteral("usageProfiles"), QString()).toStdString());
    const auto arranged = arrangement(model_.rows(), profiles);
    // What decides the cards: the groups, their rows in order, and the open folds. While a
    // batch runs, a cleaned row usually only moves within its group: then the cards stay.
    QString structure;
    QString cards;
    for (const auto& group : arranged) {
        const QString caption = qt(std::string(CleanGroups::rawValue(group.group))) + QLatin1Char(':');
        structure += caption;
        cards += caption;
        for (const auto& id : group.shown) structure += qt(id) + QLatin1Char(',');
        auto sorted = group.shown;
        std::sort(sorted.begin(), sorted.end());
        for (const auto& id : sorted) cards += qt(id) + QLatin1Char(',');
        QString small = QStringLiteral("|");
        for (const auto& id : group.small) small += qt(id) + QLatin1Char(',');
        structure += small + QLatin1Char(';');
        cards += small + QLatin1Char(';');
    }
    for (const auto& key : expandedSmall_) {
        structure += QLatin1Char('+') + key;
        cards += QLatin1Char('+') + key;
    }
    if (structure != structure_) {
        structure_ = structure;
        const bool moved = cards == cards_ && reorder(arranged);
        cards_ = cards;
        if (!moved) rebuild(arranged);
    } else {
        for (std::size_t i = 0; i < headings_.size(); ++i) {
            for (const auto& group : arranged) {
                if (group.group == headings_[i].arranged.group) headings_[i].arranged = group;
            }
        }
    }
    updateRows();
}

CategoryRowView::Inputs CleanList::inputsFor(const CategoryRow& row) const {
    CategoryRowView::Inputs inputs;
    inputs.row = row;
    inputs.home = model_.home();
    inputs.isConfirming = state_.confirming() == row.id();
    if (row.category.isPickList) {
        const auto found = model_.picks().find(row.id());
        inputs.picks = found == model_.picks().end() ? std::vector<PickRow>{} : found->second;
    }
    inputs.selectedBytes = model_.selectedBytes(row.id());
    if (!row.category.cleansAlone()) inputs.isSelected = state_.selection().contains(row.id());
    inputs.isQueued = model_.queuedCleans().contains(row.id());
    return inputs;
}

CategoryRowView* CleanList::makeRow(const CategoryRow& row) {
    const std::string id = row.id();
    // A row that only moved keeps its view: rebuilding the cards costs no row.
    if (const auto kept = spare_.find(id); kept != spare_.end()) {
        CategoryRowView* view = kept->second;
        spare_.erase(kept);
        view->setInputs(inputsFor(row));
        views_[id] = view;
        return view;
    }
    CategoryRowView::Actions actions;
    actions.onTogglePick = [this, id](const std::string& url) { model_.togglePick(id, url); };
    actions.onSelectAllPicks = [this, id](bool on) { model_.selectAllPicks(id, on); };
    actions.onClean = [this, id] { state_.setConfirming(id); };
    actions.onCancel = [this] { state_.setConfirming(std::nullopt); };
    actions.onConfirm = [this, id](CleanMode mode) {
        // The confirmation closes before the clean starts.
        state_.setConfirming(std::nullopt);
        model_.clean(id, mode);
    };
    actions.onUndo = [this, id] { model_.undo(id); };
    actions.onEmptyTrash = [this] { model_.emptyTrash(); };
    actions.onToggleSelect = [this, id] { state_.toggle(id); };
    auto* view = new CategoryRowView(inputsFor(row), std::move(actions));
    views_[id] = view;
    return view;
}

std::vector<std::string> CleanList::selectableMembers(const CleanGroups::Arranged& arranged) const {
    std::vector<std::string> members;
    for (const auto* ids : {&arranged.shown, &arranged.small}) {
        for (const auto& id : *ids) {
            const CategoryRow* row = findRow(id);
            if (!row || row->category.cleansAlone() || !row->canClean()) continue;
            if (model_.queuedCleans().contains(id)) continue;
            members.push_back(id);
        }
    }
    return members;
}

void CleanList::addFold(QVBoxLayout* layout, const std::vector<std::string>& ids, const QString& key, bool divided) {
    if (ids.empty()) return;
    if (divided) layout->addWidget(indentedDivider());
    auto* button = new FoldButton;
    button->setProperty("foldKey", key);
    connect(button, &QAbstractButton::clicked, this, [this, key] {
        if (!expandedSmall_.erase(key)) expandedSmall_.insert(key);
        refresher_->request();
    });
    layout->addWidget(button);
    folds_.push_back({ids, button});
    if (!expandedSmall_.contains(key)) return;
    for (const auto& id : ids) {
        layout->addWidget(indentedDivider());
        if (const CategoryRow* row = findRow(id)) layout->addWidget(makeRow(*row));
    }
}

void CleanList::rebuild(const std::vector<CleanGroups::Arranged>& arranged) {
    // The rows are kept across rebuilds: taken out of their old blocks first, so clearing
    // does not delete them, and put into the new ones by makeRow().
    const auto release = [this] {
        for (auto& [id, view] : views_) {
            view->setParent(this);
            view->hide();
        }
        spare_ = std::move(views_);
        views_.clear();
        headings_.clear();
        folds_.clear();
    };
    refillLayout(
        layout_, [this, &arranged] { fill(arranged); }, release);
    for (auto& [id, view] : spare_) view->deleteLater();
    spare_.clear();
}

void CleanList::fill(const std::vector<CleanGroups::Arranged>& arranged) {
    std::vector<std::string> other;
    for (const auto& group : arranged) {
        if (group.shown.empty()) {
            other.insert(other.end(), group.small.begin(), group.small.end());
            continue;
        }
        const QString caption = qt(std::string(CleanGroups::rawValue(group.group)));
        auto* block = Layouts::column(6);
        block->setObjectName(QStringLiteral("group"));
        block->setProperty("caption", caption);
        auto* header = Layouts::row(6);
        header->layout()->setContentsMargins(4, 0, 4, 0);
        auto* tick = new TickButton;
        const auto group_ = group.group;
        connect(tick, &QToolButton::clicked, this, [this, group_] {
            for (auto& heading : headings_) {
                if (heading.arranged.group != group_) continue;
                const auto members = selectableMembers(heading.arranged);
                const bool all = std::all_of(members.begin(), members.end(),
                                             [this](const std::string& id) { return state_.selection().contains(id); });
                auto selection = state_.selection();
                for (const auto& id : members) {
                    if (all) {
                        selection.erase(id);
                    } else {
                        selection.insert(id);
                    }
                }
                state_.setSelection(std::move(selection));
            }
        });
        header->layout()->addWidget(tick);
        auto* heading = new GroupHeading(caption, sizeText(group.total));
        header->layout()->addWidget(heading);
        block->layout()->addWidget(header);
        auto* rows = Layouts::column(8);
        auto* rowsLayout = static_cast<QVBoxLayout*>(rows->layout());
        headings_.push_back({group, tick, heading, rowsLayout});
        bool first = true;
        for (const auto& id : group.shown) {
            if (!first) rowsLayout->addWidget(indentedDivider());
            first = false;
            if (const CategoryRow* row = findRow(id)) rowsLayout->addWidget(makeRow(*row));
        }
        addFold(rowsLayout, group.small, caption, true);
        block->layout()->addWidget(Layouts::card(rows, 12));
        layout_->addWidget(block);
    }
    if (!other.empty()) {
        auto* rows = Layouts::column(8);
        addFold(static_cast<QVBoxLayout*>(rows->layout()), other, QStringLiteral("other"), false);
        auto* card = Layouts::card(rows, 12);
        card->setObjectName(QStringLiteral("otherCard"));
        layout_->addWidget(card);
    }
    for (auto& [id, view] : views_) view->show();
}

bool CleanList::reorder(const std::vector<CleanGroups::Arranged>& arranged) {
    for (const auto& group : arranged) {
        for (const auto& id : group.shown) {
            if (!rowView(id)) return false;
        }
    }
    for (auto& heading : headings_) {
        for (const auto& group : arranged) {
            if (group.group != heading.arranged.group) continue;
            if (group.shown != heading.arranged.shown) {
                // The dividers stay where they are; the rows go back in between them.
                for (const auto& id : group.shown) heading.rows->removeWidget(rowView(id));
                for (std::size_t i = 0; i < group.shown.size(); ++i) {
                    heading.rows->insertWidget(static_cast<int>(2 * i), rowView(group.shown[i]));
                }
            }
            heading.arranged = group;
        }
    }
    ViewPlace::followLayout(this);
    return true;
}

void CleanList::updateHeading(Heading& heading) {
    const QString caption = qt(std::string(CleanGroups::rawValue(heading.arranged.group)));
    heading.heading->setTrailing(sizeText(heading.arranged.total));
    const auto members = selectableMembers(heading.arranged);
    heading.tick->setVisible(!members.empty());
    const auto chosen = std::count_if(members.begin(), members.end(),
                                      [this](const std::string& id) { return state_.selection().contains(id); });
    if (chosen == 0) {
        heading.tick->present(QStringLiteral("square"), Tone::secondary, QStringLiteral("Tick all in ") + caption);
    } else if (static_cast<std::size_t>(chosen) < members.size()) {
        heading.tick->present(QStringLiteral("minus.square.fill"), Tone::accent,
                              QStringLiteral("Tick all in ") + caption);
    } else {
        heading.tick->present(QStringLiteral("checkmark.square.fill"), Tone::accent,
                              QStringLiteral("Untick all in ") + caption);
    }
}

void CleanList::updateRows() {
    for (const auto& row : model_.rows()) {
        if (CategoryRowView* view = rowView(row.id())) view->setInputs(inputsFor(row));
    }
    for (auto& heading : headings_) updateHeading(heading);
    for (auto& fold : folds_) {
        std::int64_t total = 0;
        for (const auto& id : fold.ids) {
            if (const CategoryRow* row = findRow(id); row && row->bytes) total += *row->bytes;
        }
        fold.button->present(static_cast<int>(fold.ids.size()),
                             expandedSmall_.contains(fold.button->property("foldKey").toString()), total);
    }
}

}  // namespace korvane
