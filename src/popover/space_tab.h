#pragma once

// The Space tab: the biggest folders or files of the home folder from the last scan,
// and a browser that walks into a folder one level at a time. Where the browser stands
// is the main model's, so it survives closing the popover and switching tabs; whether
// files or folders are listed is the popover's.

#include <QWidget>

class QVBoxLayout;

namespace korvane {

class AppModel;
class Refresher;
class SegmentedControl;

class SpaceTab : public QWidget {
    Q_OBJECT
public:
    explicit SpaceTab(AppModel& model, QWidget* parent = nullptr);

    bool showFiles() const { return showFiles_; }
    void setShowFiles(bool files);
    void refreshNow();

private:
    void refresh();

    AppModel& model_;
    Refresher* refresher_;
    QVBoxLayout* list_;
    SegmentedControl* showPicker_;
    bool showFiles_ = false;
};

}  // namespace korvane
