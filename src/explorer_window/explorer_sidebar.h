#pragma once

// The Explorer's sidebar: the sections in their four groups under their headings, each
// row with its symbol and title; the Cleanup List row carries the number of queued items
// as a badge (none at 0). Selecting a row reports the section; the shell sets the
// selection back from the model, so the sidebar always follows it.

#include <QListView>
#include <QStandardItemModel>

#include <optional>

#include "explorer/explorer_section.h"

namespace korvane {

class ExplorerSidebar : public QListView {
    Q_OBJECT
public:
    explicit ExplorerSidebar(QWidget* parent = nullptr);

    void setSection(std::optional<ExplorerSection> section);
    void setBadge(int count);
    int badge() const { return badge_; }
    // The row of a section (headings count as rows).
    int rowOf(ExplorerSection section) const;

    static constexpr int rowHeight = 28;
    static constexpr int headingHeight = 28;

signals:
    void sectionChosen(ExplorerSection section);

protected:
    // The arrow, page and Home/End keys step over the group headings.
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override;
    void paintEvent(QPaintEvent* event) override;

private:
    QStandardItemModel* items_;
    int badge_ = 0;
    bool settingSelection_ = false;
};

}  // namespace korvane
