#pragma once

// The detail pane of an expanded app row: the network hosts the app talked to in the
// last 24 hours and its processes' open files as last looked up, with "Refresh" to look
// again. The first showing looks them up when the model has none for the app yet.

#include <QWidget>

#include "apps/app_activity.h"
#include "apps/installed_app.h"

class QVBoxLayout;

namespace korvane {

class AppsModel;

class AppDetail : public QWidget {
    Q_OBJECT
public:
    AppDetail(AppsModel& model, InstalledApp app, AppActivity::Summary summary, QWidget* parent = nullptr);

protected:
    void showEvent(QShowEvent* event) override;

private:
    void showFiles();

    AppsModel& model_;
    InstalledApp app_;
    QVBoxLayout* files_;
};

}  // namespace korvane
