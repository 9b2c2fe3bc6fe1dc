#pragma once

// The thin bar under the space map: one crumb per folder of the map path, from the
// scope's root ("~" for the home folder) to the folder on show, and on the right the
// status line the page composes (the item count and size, or the hover line). Clicking a
// crumb moves the map up to that folder; a deep path scrolls sideways.

#include <QList>
#include <QScrollArea>
#include <QString>
#include <QWidget>

#include <string>
#include <vector>

namespace korvane {

class ExplorerModel;
class TextLabel;

class PathBarView : public QWidget {
    Q_OBJECT
public:
    explicit PathBarView(ExplorerModel& model, QWidget* parent = nullptr);

    void setStatus(const QString& status);
    QString status() const;
    // The crumb buttons, root first (object names "crumb0", "crumb1", …).
    QList<QWidget*> crumbs() const;

    static constexpr int barHeight = 30;  // in points of the type scale

protected:
    void paintEvent(QPaintEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();

    ExplorerModel& model_;
    QWidget* strip_;
    QScrollArea* scroller_;
    TextLabel* status_;
    std::vector<std::string> shownPath_;
    bool forceRebuild_ = true;
};

}  // namespace korvane
