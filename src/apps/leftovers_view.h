#pragma once

// The Leftovers tab of the Apps page: support files of deleted apps grouped by the id
// they are named after, whole groups ticked, the ticked ones moved to the Trash after a
// confirmation. Everything it shows and changes belongs to the apps model.

#include <QWidget>

class QVBoxLayout;

namespace korvane {

class AppsModel;
class EmptyState;
class TrashBar;

class LeftoversView : public QWidget {
    Q_OBJECT
public:
    explicit LeftoversView(AppsModel& model, QWidget* parent = nullptr);

    TrashBar* trashBar() const { return bar_; }

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void rebuild();
    void refreshBar();

    AppsModel& model_;
    QVBoxLayout* rows_;
    EmptyState* empty_;
    TrashBar* bar_;
};

}  // namespace korvane
