#pragma once

// The Clean tab's body: every row of the main model in groups (the groups of the user's
// usage profiles first), each group with a heading that carries its total and a box that
// ticks all of its rows for the batch clean, its rows on a card, and its rows under
// 50 MB folded under one line. Groups that hold only small rows share one last card
// without a heading.
//
// The list rebuilds its cards only when the arrangement changes (rows move between
// groups, folds open); while a batch runs it hands each row its new inputs and only the
// rows that changed redraw.

#include <QWidget>

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "cleanup/clean_groups.h"
#include "popover/category_row_view.h"

class QVBoxLayout;

namespace korvane {

class AppModel;
class PopoverState;
class Refresher;

class CleanList : public QWidget {
    Q_OBJECT
public:
    CleanList(AppModel& model, PopoverState& state, QWidget* parent = nullptr);

    // The arrangement for the rows: a row that shows a result is folded and ordered as if
    // it held at least 50,000,000 bytes, so a row just cleaned stays in view; the groups'
    // totals stay the measured bytes.
    static std::vector<CleanGroups::Arranged> arrangement(const std::vector<CategoryRow>& rows,
                                                          const std::set<UsageProfile>& profiles);

    CategoryRowView* rowView(const std::string& id) const;
    const std::set<QString>& expandedSmall() const { return expandedSmall_; }
    // Rebuilds now instead of at the next turn of the event loop.
    void refreshNow();

private:
    struct Heading {
        CleanGroups::Arranged arranged;
        class TickButton* tick = nullptr;
        class GroupHeading* heading = nullptr;
        QVBoxLayout* rows = nullptr;  // the card's column: shown rows with dividers, then the fold
    };
    struct Fold {
        std::vector<std::string> ids;
        class FoldButton* button = nullptr;
    };

    void refresh();
    void rebuild(const std::vector<CleanGroups::Arranged>& arranged);
    void fill(const std::vector<CleanGroups::Arranged>& arranged);
    void updateRows();
    // Puts the shown rows of each group in their new order, when only that changed.
    bool reorder(const std::vector<CleanGroups::Arranged>& arranged);
    CategoryRowView::Inputs inputsFor(const CategoryRow& row) const;
    CategoryRowView* makeRow(const CategoryRow& row);
    void addFold(QVBoxLayout* layout, const std::vector<std::string>& ids, const QString& key, bool divided);
    std::vector<std::string> selectableMembers(const CleanGroups::Arranged& arranged) const;
    void updateHeading(Heading& heading);
    const CategoryRow* findRow(const std::string& id) const;

    AppModel& model_;
    PopoverState& state_;
    Refresher* refresher_;
    QVBoxLayout* layout_;
    std::set<QString> expandedSmall_;
    QString structure_;
    QString cards_;  // the structure without the order of the shown rows
    std::map<std::string, CategoryRowView*> views_;
    std::map<std::string, CategoryRowView*> spare_;  // views of the last cards, while new ones are made
    std::vector<Heading> headings_;
    std::vector<Fold> folds_;
};

}  // namespace korvane
