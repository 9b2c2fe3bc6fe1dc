/*
 * Builds the History tab from a Values snapshot and three view choices: scans shown, the picked
 * day, and whether the clear confirmation is open. setValues stores the snapshot and the handed-in
 * changes widget, then rebuild empties the layout and adds a summary card, the changes widget and
 * a recent-activity card, each made fresh by summary and recent. Menu actions and buttons only
 * change a choice and queue another rebuild. The static helpers (forecast, days, shown, dayOf,
 * sourceColour) hold the logic that needs no widget, and Swatch and WeekBars paint with source
 * colours read from the palette at each paint.
 */
#include "popover/history_view.h"

#include <QActionGroup>
#include <QDateTime>
#include <QEvent>
#include <QHBoxLayout>
#include <QHelpEvent>
#include <QLocale>
#include <QMenu>
#include <QPainter>
#include <QPainterPath>
#include <QPushButton>
#include <QToolButton>
#include <QToolTip>
#include <QVBoxLayout>

#include <algorithm>

#include "cleanup/byte_format.h"
#include "cleanup/relative_date.h"
#include "popover/refresher.h"
#include "popover/text_button.h"
#include "popover/tinted_button.h"
#include "ui/byte_text.h"
#include "ui/divider.h"
#include "ui/layout_clear.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"
#include "ui/view_place.h"

namespace korvane {

namespace {

QString longText(std::int64_t bytes) {
    return QString::fromStdString(ByteFormat::longText(bytes));
}

// Whether the user's locale writes the month before the day (as its short dates do).
bool monthFirst() {
    // Compares the positions of the first 'M' and 'd' in the short date format, read again at each
    // call: "M/d/yy" gives 0 < 2, so month first; "dd/MM/yy" gives 3 < 0, so day first.
    const QString format = QLocale().dateFormat(QLocale::ShortFormat);
    return format.indexOf(QLatin1Char('M')) < format.indexOf(QLatin1Char('d'));
}

QString abbreviated(const QDate& date) {
    return QLocale().toString(date, monthFirst() ? QStringLiteral("MMM d, yyyy") : QStringLiteral("d MMM yyyy"));
}

// A week's label under its bar: the day and the short month, in the locale's order.
QString dayAndMonth(const QDate& date) {
    return QLocale().toString(date, monthFirst() ? QStringLiteral("MMM d") : QStringLiteral("d MMM"));
}

// Builds the string from rawValue's data and its explicit size, so the text does not depend on a
// terminator.
QString sourceName(CleanSource source) {
    const auto raw = rawValue(source);
    return QString::fromUtf8(raw.data(), static_cast<qsizetype>(raw.size()));
}

// The legend's 8-point square in a source's colour, taken from the palette at each
// drawing so it follows an appearance switch.
class Swatch : public QWidget {
public:
    explicit Swatch(CleanSource source) : source_(source) { setFixedSize(8, 8); }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath shape;
        shape.addRoundedRect(QRectF(rect()), 2, 2);
        painter.fillPath(shape, HistoryView::sourceColour(source_, palette()));
    }

private:
    CleanSource source_;
};

// The eight week columns: stacked segments by source, scaled to the largest week, with
// the week's day and month below and its total as the tool tip.
class WeekBars : public QWidget {
public:
    // scale_ becomes the largest week total, so that week's bar fills all 70 pixels and the other
    // weeks are drawn in proportion to it.
    explicit WeekBars(std::vector<WeekTotal> weeks) : weeks_(std::move(weeks)) {
        setObjectName(QStringLiteral("weekBars"));
        // Room for the bars, a 2-pixel gap and one line of 8-point label text.
        setMinimumHeight(barHeight + 2 + labelHeight());
        setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
        for (const auto& week : weeks_) scale_ = std::max(scale_, static_cast<double>(week.total()));
        // A largest week of 0 or 1 byte sets the scale to 1, which keeps the height division below
        // from dividing by zero.
        if (scale_ < 2) scale_ = 1;
    }
    static constexpr int barHeight = 70;

protected:
    // Handles tool tips itself and returns true, so the widget's own tool tip never shows. Over a
    // bar it shows that week's date and total. Over a gap between columns, or over the labels
    // below the bars, it hides any tool tip that is showing.
    bool event(QEvent* event) override {
        if (event->type() == QEvent::ToolTip) {
            auto* help = static_cast<QHelpEvent*>(event);
            // columnAt tests the point at y = 1, so only the x position decides the column; x in a
            // 6-pixel gap gives -1.
            const int index = columnAt(help->pos().x());
            if (index >= 0 && help->pos().y() < barHeight) {
                const auto& week = weeks_[static_cast<std::size_t>(index)];
                QToolTip::showText(
                    help->globalPos(),
                    abbreviated(HistoryView::dayOf(week.start)) + QStringLiteral(": ") + longText(week.total()), this);
            } else {
                QToolTip::hideText();
            }
            return true;
        }
        return QWidget::event(event);
    }

    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QFont label = TypeScale::systemFont(8);
        painter.setFont(label);
        for (std::size_t i = 0; i < weeks_.size(); ++i) {
            const QRectF column = columnRect(static_cast<int>(i));
            QPainterPath clip;
            clip.setFillRule(Qt::WindingFill);
            // Rounded at the top only.
            const QRectF area(column.left(), 0, column.width(), barHeight);
            clip.addRoundedRect(area, 3, 3);
            // With winding fill this rectangle joins the rounded one from y = 3 down, which
            // squares off the two bottom corners and leaves only the top corners rounded.
            clip.addRect(QRectF(area.left(), 3, area.width(), area.height() - 3));
            painter.save();
            painter.setClipPath(clip);
            // Segments stack upward from the baseline in the order of freeingCleanSources, and
            // each one starts where the previous one ended.
            double bottom = barHeight;
            for (const CleanSource source : freeingCleanSources) {
                const auto found = weeks_[i].bySource.find(source);
                // Sources that are missing from the week or have no bytes are skipped, so they
                // leave no zero-height slivers.
                if (found == weeks_[i].bySource.end() || found->second <= 0) continue;
                // For example, with scale_ at 4,000,000 bytes, a source that freed 1,000,000 bytes
                // gets 1,000,000 × 70 / 4,000,000 = 17.5 pixels.
                const double height = static_cast<double>(found->second) * barHeight / scale_;
                const QRectF segment(column.left(), bottom - height, column.width(), height);
                const QColor colour = HistoryView::sourceColour(source, palette());
                QLinearGradient gradient(segment.topLeft(), segment.bottomLeft());
                // Each segment fades from a slightly lighter shade at its top to the plain colour
                // at its bottom.
                gradient.setColorAt(0, colour.lighter(112));
                gradient.setColorAt(1, colour);
                painter.fillRect(segment, gradient);
                bottom -= height;
            }
            painter.restore();
            painter.setPen(Colors::secondaryText(palette()));
            // The label is centred under the column in a rectangle 4 pixels wider on each side, so
            // a date slightly wider than a narrow column stays centred on it.
            painter.drawText(QRectF(column.left() - 4, barHeight + 2, column.width() + 8, labelHeight()),
                             Qt::AlignHCenter | Qt::AlignTop, dayAndMonth(HistoryView::dayOf(weeks_[i].start)));
        }
    }

private:
    int labelHeight() const { return QFontMetrics(TypeScale::systemFont(8)).height(); }
    // The width is split into equal columns with 6-pixel gaps between them. For example, 300
    // pixels and 8 weeks give (300 − 42) / 8 = 32.25 pixels per column, and column i starts at i ×
    // 38.25.
    QRectF columnRect(int index) const {
        const double gap = 6;
        const double count = static_cast<double>(weeks_.size());
        const double width = (this->width() - gap * (count - 1)) / count;
        return {index * (width + gap), 0, width, static_cast<double>(height())};
    }
    int columnAt(int x) const {
        for (std::size_t i = 0; i < weeks_.size(); ++i) {
            if (columnRect(static_cast<int>(i)).contains(x, 1)) return static_cast<int>(i);
        }
        return -1;
    }

    std::vector<WeekTotal> weeks_;
    double scale_ = 1;
};

// Puts a caption title above the bold value. The value's accessible name is the title, so a screen
// reader says what the number means.
QWidget* figure(const QString& title, std::int64_t bytes, Tone tone) {
    auto* column = Layouts::column(1);
    column->layout()->addWidget(new TextLabel(title, TextStyle::caption, Tone::secondary));
    auto* value = new TextLabel(longText(bytes), TextStyle::title3, tone);
    value->setTextStyle(TextStyle::title3, QFont::DemiBold);
    value->setObjectName(QStringLiteral("figure"));
    value->setAccessibleName(title);
    column->layout()->addWidget(value);
    return column;
}

}  // namespace

// Only the empty layout is made here. The cards first appear when setValues runs.
HistoryView::HistoryView(Actions actions, QWidget* parent) : QWidget(parent), actions_(std::move(actions)) {
    setObjectName(QStringLiteral("historyView"));
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(12);
}

QDate HistoryView::dayOf(Date date) {
    // The seconds are floored and then turned into a date in local time, so a record's day is the
    // user's calendar day. A fractional time such as −0.5 floors to −1.
    return QDateTime::fromSecsSinceEpoch(static_cast<qint64>(std::floor(date.unixSeconds()))).date();
}

QColor HistoryView::sourceColour(CleanSource source, const QPalette& palette) {
    switch (source) {
        case CleanSource::cleanup:
            // Cleanup follows the palette's accent and scan uses the secondary text colour, so
            // both change with the appearance. The other sources use fixed hues. The return after
            // the switch covers any value outside the listed cases.
            return Colors::of(Tone::accent, palette);
        case CleanSource::uninstall:
            return Colors::hue(5);
        case CleanSource::compression:
            return Colors::hue(2);
        case CleanSource::autoClean:
            return Colors::hue(7);
        case CleanSource::scan:
            return Colors::secondaryText(palette);
    }
    return Colors::of(Tone::accent, palette);
}

HistoryView::Forecast HistoryView::forecast(std::optional<std::int64_t> days, bool hasHistory) {
    // No forecast gives one of two messages: a calm one when there is history and free space isn't
    // falling, or a note that about two days of records are needed.
    if (!days) {
        return {hasHistory
                    ? QStringLiteral("Free space isn't shrinking right now, so there's no date to predict. Nice.")
                    : QStringLiteral("Needs about two days of history. Korvane records free space every hour "
                                     "while it runs."),
                QStringLiteral("checkmark.seal.fill"), Tone::success};
    }
    if (*days < 1) {
        return {QStringLiteral("Your disk is about to fill up."), QStringLiteral("exclamationmark.triangle.fill"),
                Tone::warning};
    }
    const QString sentence =
        QStringLiteral("At this rate, your disk is full in about ") + countedText(*days, "day") + QStringLiteral(".");
    // Under 30 days is a warning, and 30 or more is shown in the accent tone. For example, 12 days
    // gives the triangle and warning tone, and 45 days gives the calendar and accent tone.
    if (*days < 30) return {sentence, QStringLiteral("exclamationmark.triangle.fill"), Tone::warning};
    return {sentence, QStringLiteral("calendar"), Tone::accent};
}

std::vector<QDate> HistoryView::days(const std::vector<CleanRecord>& history) {
    std::vector<QDate> days;
    for (const auto& record : history) days.push_back(dayOf(record.date));
    // Sorting newest first puts equal dates side by side, which is what std::unique needs to drop
    // the duplicates. Truncating afterwards keeps the 14 newest distinct days.
    std::sort(days.begin(), days.end(), std::greater<>());
    days.erase(std::unique(days.begin(), days.end()), days.end());
    if (days.size() > 14) days.resize(14);
    return days;
}

std::vector<CleanRecord> HistoryView::shown(const std::vector<CleanRecord>& history, bool showScans,
                                            std::optional<QDate> day) {
    std::vector<CleanRecord> kept;
    for (const auto& record : history) {
        if (!showScans && record.kind() == CleanSource::scan) continue;
        if (day && dayOf(record.date) != *day) continue;
        kept.push_back(record);
    }
    // The records keep their history order, the last `limit` of them are kept, and the list is
    // then reversed. For example, 20 matching records with no picked day lose the first 5, and the
    // other 15 are listed from the end of the history backwards.
    const std::size_t limit = day ? 200 : 15;
    if (kept.size() > limit) kept.erase(kept.begin(), kept.end() - static_cast<std::ptrdiff_t>(limit));
    std::reverse(kept.begin(), kept.end());
    return kept;
}

void HistoryView::setValues(Values values, QWidget* changes) {
    values_ = std::move(values);
    const auto newDays = days(values_.history);
    // A picked day that drops out of the offered days falls back to the latest records.
    if (hasValues_ && newDays != lastDays_ && day_ &&
        std::find(newDays.begin(), newDays.end(), *day_) == newDays.end()) {
        day_.reset();
    }
    lastDays_ = newDays;
    hasValues_ = true;
    // A different changes widget replaces the old one. The old one is hidden and deleted later
    // rather than at once. Passing the same widget again keeps it.
    if (changes_ && changes_ != changes) {
        changes_->hide();
        changes_->deleteLater();
    }
    changes_ = changes;
    rebuild();
}

void HistoryView::setShowScans(bool on) {
    showScans_ = on;
    rebuild();
}

void HistoryView::setDay(std::optional<QDate> day) {
    day_ = day;
    rebuild();
}

void HistoryView::startOver() {
    // Returns early when every choice is already at its start state, so reopening the popover does
    // not rebuild anything.
    if (!showScans_ && !day_ && !confirmingClear_) return;
    showScans_ = false;
    day_.reset();
    confirmingClear_ = false;
    rebuild();
}

void HistoryView::rebuild() {
    // The changes view is handed in and kept; everything else is made anew.
    const auto release = [this] {
        if (changes_) {
            layout_->removeWidget(changes_);
            changes_->setParent(nullptr);
        }
    };
    refillLayout(
        layout_,
        [this] {
            layout_->addWidget(Layouts::card(summary(), 12));
            if (changes_) {
                changes_->setParent(this);
                layout_->addWidget(changes_);
                changes_->show();
            }
            layout_->addWidget(Layouts::card(recent(), 12));
        },
        release);
}

QWidget* HistoryView::summary() {
    auto* box = Layouts::column(10);
    auto* layout = static_cast<QVBoxLayout*>(box->layout());
    const Forecast line = forecast(values_.forecastDays, values_.hasForecastHistory);
    auto* forecastRow = Layouts::row(6);
    forecastRow->setObjectName(QStringLiteral("forecast"));
    // The icon is aligned to the top, so it stays beside the first line when the forecast wraps.
    // Stretch on index 1 gives the text all the spare width.
    forecastRow->layout()->addWidget(
        new SymbolIcon(line.symbol, TypeScale::referenceSize(TextStyle::callout), line.tone));
    auto* text = new TextLabel(line.text, TextStyle::callout);
    text->setObjectName(QStringLiteral("forecastText"));
    text->setWordWrap(true);
    forecastRow->layout()->addWidget(text);
    static_cast<QHBoxLayout*>(forecastRow->layout())->setStretch(1, 1);
    forecastRow->layout()->setAlignment(forecastRow->layout()->itemAt(0)->widget(), Qt::AlignTop);
    layout->addWidget(forecastRow);

    auto* figures = Layouts::row(0);
    auto* figuresLayout = static_cast<QHBoxLayout*>(figures->layout());
    figuresLayout->addWidget(figure(QStringLiteral("Freed this week"), values_.freedThisWeek, Tone::primary), 1,
                             Qt::AlignTop);
    figuresLayout->addWidget(figure(QStringLiteral("All time"), values_.freedAllTime, Tone::primary), 1, Qt::AlignTop);
    // The Trash figure appears only once at least one byte is counted there.
    if (values_.inTrash >= 1) {
        auto* trash = figure(QStringLiteral("In the Trash"), values_.inTrash, Tone::warning);
        trash->setObjectName(QStringLiteral("inTrash"));
        if (!values_.trashBytes) {
            auto* emptied = new TextButton(QStringLiteral("I've emptied it"), TextStyle::caption);
            emptied->setObjectName(QStringLiteral("historyMarkEmptied"));
            emptied->setToolTip(QStringLiteral("Korvane can't look inside the Trash without Full Disk Access"));
            connect(emptied, &QPushButton::clicked, this, [this] {
                // Either action may be left unset, so each one is checked before it is called.
                if (actions_.onMarkTrashEmptied) actions_.onMarkTrashEmptied();
            });
            trash->layout()->addWidget(emptied);
            trash->layout()->setAlignment(emptied, Qt::AlignLeft);
        }
        figuresLayout->addWidget(trash, 1, Qt::AlignTop);
    }
    layout->addWidget(figures);
    layout->addWidget(new Divider);

    // Activity: eight weeks of bars, this month and the last, the legend.
    const auto weeks = Trends::weeklyTotals(values_.history, 8, values_.now);
    const auto months = Trends::monthComparison(values_.history, values_.now);
    const auto bySource = Trends::totalsBySource(values_.history);
    auto* activity = Layouts::column(8);
    auto* header = Layouts::row(8);
    auto* headerLayout = static_cast<QHBoxLayout*>(header->layout());
    auto* title = new TextLabel(QStringLiteral("Last 8 Weeks"), TextStyle::subheadline);
    title->setTextStyle(TextStyle::subheadline, QFont::DemiBold);
    headerLayout->addWidget(title);
    headerLayout->addStretch(1);
    auto* month = new TextLabel(QStringLiteral("This month ") + longText(months.thisMonth) +
                                    QStringLiteral(" · last month ") + longText(months.lastMonth),
                                TextStyle::caption, Tone::secondary);
    month->setObjectName(QStringLiteral("months"));
    month->setWordWrap(true);
    month->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    headerLayout->addWidget(month, 1);
    activity->layout()->addWidget(header);
    // std::all_of is true for an empty list as well. So WeekBars is only built when at least one
    // week has bytes, and its column maths never divides by a zero count.
    const bool empty = std::all_of(weeks.begin(), weeks.end(), [](const WeekTotal& week) { return week.total() == 0; });
    if (empty) {
        auto* nothing = new TextLabel(QStringLiteral("Nothing freed yet. Cleanups show up here as bars, one per week."),
                                      TextStyle::callout, Tone::secondary);
        nothing->setObjectName(QStringLiteral("noBars"));
        nothing->setWordWrap(true);
        nothing->setMinimumHeight(40);
        nothing->setAlignment(Qt::AlignLeft | Qt::AlignVCenter);
        activity->layout()->addWidget(nothing);
    } else {
        activity->layout()->addWidget(new WeekBars(weeks));
    }
    // The legend goes on as many lines of two as the sources need, so it never runs
    // past the card.
    auto* legend = Layouts::column(4);
    legend->setObjectName(QStringLiteral("legend"));
    QWidget* legendLine = nullptr;
    int onLine = 0;
    for (const CleanSource source : freeingCleanSources) {
        const auto found = bySource.find(source);
        if (found == bySource.end() || found->second <= 0) continue;
        auto* entry = Layouts::row(4);
        auto* swatch = new Swatch(source);
        swatch->setObjectName(QStringLiteral("swatch"));
        entry->layout()->addWidget(swatch);
        entry->layout()->addWidget(
            new TextLabel(sourceName(source) + QLatin1Char(' ') + longText(found->second), TextStyle::caption2));
        // A new line starts for the first entry and after every second entry. The line just
        // finished gets a trailing stretch so its entries stay at the left. For example, three
        // sources give a line of two and then a line of one.
        if (!legendLine || onLine == 2) {
            if (legendLine) static_cast<QHBoxLayout*>(legendLine->layout())->addStretch(1);
            legendLine = Layouts::row(10);
            legend->layout()->addWidget(legendLine);
            onLine = 0;
        }
        legendLine->layout()->addWidget(entry);
        ++onLine;
    }
    // Closes the last line the same way. With no source above zero, no line is made at all.
    if (legendLine) static_cast<QHBoxLayout*>(legendLine->layout())->addStretch(1);
    activity->layout()->addWidget(legend);
    layout->addWidget(activity);
    return box;
}

QWidget* HistoryView::recent() {
    auto* box = Layouts::column(8);
    box->setObjectName(QStringLiteral("recent"));
    auto* layout = static_cast<QVBoxLayout*>(box->layout());
    // Computed from the same history as in setValues, so the day menu matches lastDays_.
    const auto offered = days(values_.history);
    auto* header = Layouts::row(8);
    auto* headerLayout = static_cast<QHBoxLayout*>(header->layout());
    auto* title =
        new TextLabel(day_ ? QStringLiteral("Activity on ") + abbreviated(*day_) : QStringLiteral("Recent Activity"),
                      TextStyle::headline);
    title->setObjectName(QStringLiteral("recentTitle"));
    headerLayout->addWidget(title);
    headerLayout->addStretch(1);
    // Drawn in the text colour of the current appearance, so it stays visible on dark.
    auto* filter = new SymbolButton(QStringLiteral("line.3.horizontal.decrease.circle"), 16);
    filter->setObjectName(QStringLiteral("historyFilter"));
    filter->setToolTip(QStringLiteral("Filter or clear the history"));
    filter->setAccessibleName(QStringLiteral("Filter or clear the history"));
    filter->setPopupMode(QToolButton::InstantPopup);
    filter->setStyleSheet(QStringLiteral("QToolButton::menu-indicator { image: none; }"));
    auto* menu = new QMenu(filter);
    QAction* scans = menu->addAction(QStringLiteral("Show Scans"));
    scans->setObjectName(QStringLiteral("showScans"));
    scans->setCheckable(true);
    scans->setChecked(showScans_);
    // Queued so the rebuild, which replaces this menu, runs after the action's signal has returned
    // rather than from inside it.
    connect(scans, &QAction::toggled, this, [this](bool on) {
        QMetaObject::invokeMethod(
            this, [this, on] { setShowScans(on); }, Qt::QueuedConnection);
    });
    if (!offered.empty()) {
        QMenu* picker = menu->addMenu(QStringLiteral("Day"));
        picker->setObjectName(QStringLiteral("dayPicker"));
        // The group is exclusive by default, so exactly one of Latest or a day is checked at a
        // time.
        auto* group = new QActionGroup(picker);
        const auto choose = [this](std::optional<QDate> day) {
            QMetaObject::invokeMethod(
                this, [this, day] { setDay(day); }, Qt::QueuedConnection);
        };
        QAction* latest = picker->addAction(QStringLiteral("Latest"));
        latest->setCheckable(true);
        latest->setChecked(!day_);
        group->addAction(latest);
        connect(latest, &QAction::triggered, this, [choose] { choose(std::nullopt); });
        for (const QDate& date : offered) {
            QAction* action = picker->addAction(abbreviated(date));
            action->setCheckable(true);
            // Compares the optional directly, so no day is checked while day_ is empty, and then
            // Latest is checked.
            action->setChecked(day_ == date);
            group->addAction(action);
            connect(action, &QAction::triggered, this, [choose, date] { choose(date); });
        }
    }
    menu->addSeparator();
    QAction* clear = menu->addAction(QStringLiteral("Clear History…"));
    clear->setObjectName(QStringLiteral("clearHistory"));
    // Clearing is offered only when there are records to clear.
    clear->setEnabled(!values_.history.empty());
    connect(clear, &QAction::triggered, this, [this] {
        // Only opens the confirmation row through a queued rebuild. The history is cleared only
        // from that row's Clear button.
        confirmingClear_ = true;
        QMetaObject::invokeMethod(this, &HistoryView::rebuild, Qt::QueuedConnection);
    });
    filter->setMenu(menu);
    headerLayout->addWidget(filter);
    layout->addWidget(header);

    if (confirmingClear_) {
        auto* confirm = Layouts::row(8);
        confirm->setObjectName(QStringLiteral("clearConfirmation"));
        auto* confirmLayout = static_cast<QHBoxLayout*>(confirm->layout());
        // The question wraps beside its buttons rather than run under them.
        auto* question =
            new TextLabel(QStringLiteral("Clear the history? Nothing on disk changes."), TextStyle::callout);
        question->setObjectName(QStringLiteral("clearQuestion"));
        question->setWordWrap(true);
        confirmLayout->addWidget(question, 1);
        auto* cancel = new QPushButton(QStringLiteral("Cancel"));
        cancel->setObjectName(QStringLiteral("cancelClear"));
        ViewPlace::markCancel(cancel);
        connect(cancel, &QPushButton::clicked, this, [this] {
            confirmingClear_ = false;
            QMetaObject::invokeMethod(this, &HistoryView::rebuild, Qt::QueuedConnection);
        });
        confirmLayout->addWidget(cancel);
        auto* confirmClear = new TintedButton(QStringLiteral("Clear"), Tone::danger);
        confirmClear->setObjectName(QStringLiteral("confirmClear"));
        // Closes the row and queues the rebuild before calling onClearHistory, so the callback
        // runs first and the rebuild comes after it.
        connect(confirmClear, &QPushButton::clicked, this, [this] {
            confirmingClear_ = false;
            QMetaObject::invokeMethod(this, &HistoryView::rebuild, Qt::QueuedConnection);
            if (actions_.onClearHistory) actions_.onClearHistory();
        });
        confirmLayout->addWidget(confirmClear);
        layout->addWidget(confirm);
    }

    const auto listed = shown(values_.history, showScans_, day_);
    if (listed.empty()) {
        // "Nothing on this day." appears only for a picked day when some history exists. Otherwise
        // the text is "Nothing cleaned yet.", which also covers a history made only of scans while
        // scans are hidden.
        auto* nothing = new TextLabel(day_ && !values_.history.empty() ? QStringLiteral("Nothing on this day.")
                                                                       : QStringLiteral("Nothing cleaned yet."),
                                      TextStyle::callout, Tone::secondary);
        nothing->setObjectName(QStringLiteral("noRecords"));
        layout->addWidget(nothing);
    }
    for (const auto& record : listed) {
        auto* row = Layouts::row(8);
        row->setObjectName(QStringLiteral("record"));
        auto* rowLayout = static_cast<QHBoxLayout*>(row->layout());
        // Sparkles is the default for every kind without its own symbol below. Scans get the
        // secondary tone and everything else the accent.
        QString symbol = QStringLiteral("sparkles");
        if (record.kind() == CleanSource::scan) symbol = QStringLiteral("magnifyingglass");
        if (record.kind() == CleanSource::uninstall) symbol = QStringLiteral("app.badge");
        if (record.kind() == CleanSource::compression) symbol = QStringLiteral("arrow.down.right.and.arrow.up.left");
        auto* icon = new SymbolIcon(symbol, TypeScale::referenceSize(TextStyle::callout),
                                    record.kind() == CleanSource::scan ? Tone::secondary : Tone::accent);
        // A fixed icon width lines the names up across rows, whatever the symbol's width.
        icon->setFixedWidth(TypeScale::pixels(18));
        rowLayout->addWidget(icon);
        auto* words = Layouts::column(1);
        auto* name = new TextLabel(QString::fromStdString(record.name), TextStyle::callout);
        // Eliding in the middle keeps both the start and the end of a long name.
        name->setElideMiddle(true);
        words->layout()->addWidget(name);
        // The relative date counts from values_.now. Records that went to the Trash get a note
        // after the date.
        words->layout()->addWidget(
            new TextLabel(QString::fromStdString(RelativeDate::string(record.date, values_.now)) +
                              (record.trashed ? QStringLiteral(" · moved to Trash") : QString()),
                          TextStyle::caption2, Tone::secondary));
        rowLayout->addWidget(words, 1);
        // Scans free nothing, so their rows show no size.
        if (record.kind() != CleanSource::scan) {
            rowLayout->addWidget(new TextLabel(longText(record.freed), TextStyle::callout, Tone::secondary));
        }
        layout->addWidget(row);
    }
    return box;
}

}  // namespace korvane
