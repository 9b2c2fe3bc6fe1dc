#pragma once

// The History tab: when the disk fills at its current rate, what was freed this week and
// in all (and what still waits in the Trash), eight weeks of bars by where the space came
// from, this month against the last, "What Changed" (handed in), and the recent records,
// which can include scans, be narrowed to one day, and be cleared.
//
// Every figure is recomputed from the history at each rebuild; the view keeps only its
// three choices (scans shown, the clear confirmation, the picked day).

#include <QDate>
#include <QWidget>

#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "cleanup/clean_record.h"
#include "cleanup/trends.h"
#include "ui/colors.h"

class QVBoxLayout;

namespace korvane {

class HistoryView : public QWidget {
    Q_OBJECT
public:
    struct Values {
        std::vector<CleanRecord> history;
        std::optional<std::int64_t> forecastDays;
        bool hasForecastHistory = false;
        std::int64_t freedThisWeek = 0;
        std::int64_t freedAllTime = 0;
        std::int64_t inTrash = 0;
        std::optional<std::int64_t> trashBytes;
        Date now = Date::now();  // the moment weeks, months and "2 days ago" count from
    };
    struct Actions {
        std::function<void()> onClearHistory;
        std::function<void()> onMarkTrashEmptied;
    };

    explicit HistoryView(Actions actions, QWidget* parent = nullptr);

    // `changes` is placed between the two cards; the view takes it.
    void setValues(Values values, QWidget* changes);

    bool showScans() const { return showScans_; }
    void setShowScans(bool on);
    std::optional<QDate> day() const { return day_; }
    void setDay(std::optional<QDate> day);
    bool confirmingClear() const { return confirmingClear_; }
    // Each opening of the popover starts like a new tab: latest records, no scans, no
    // open confirmation.
    void startOver();

    // The forecast line's text, symbol and tone.
    struct Forecast {
        QString text;
        QString symbol;
        Tone tone;
    };
    static Forecast forecast(std::optional<std::int64_t> days, bool hasHistory);
    // The newest 14 distinct days of the records (scans included), newest first.
    static std::vector<QDate> days(const std::vector<CleanRecord>& history);
    // The records listed: no scans unless asked, the picked day only, the newest 15 (200
    // on a picked day), newest first.
    static std::vector<CleanRecord> shown(const std::vector<CleanRecord>& history, bool showScans,
                                          std::optional<QDate> day);
    static QDate dayOf(Date date);
    static QColor sourceColour(CleanSource source, const QPalette& palette);

private:
    void rebuild();
    QWidget* summary();
    QWidget* recent();

    Actions actions_;
    Values values_;
    QWidget* changes_ = nullptr;
    QVBoxLayout* layout_;
    bool showScans_ = false;
    bool confirmingClear_ = false;
    std::optional<QDate> day_;
    std::vector<QDate> lastDays_;
    bool hasValues_ = false;
};

}  // namespace korvane
