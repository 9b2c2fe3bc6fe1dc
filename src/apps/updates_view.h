#pragma once

// The Updates tab of the Apps page: before the first check an invitation to check, then
// the updates found with each app's versions and source, and per row the source's own
// update.

#include <QWidget>

class QVBoxLayout;

namespace korvane {

class AppsModel;

class UpdatesView : public QWidget {
    Q_OBJECT
public:
    explicit UpdatesView(AppsModel& model, QWidget* parent = nullptr);

private:
    void rebuild();

    AppsModel& model_;
    QVBoxLayout* layout_;
};

}  // namespace korvane
