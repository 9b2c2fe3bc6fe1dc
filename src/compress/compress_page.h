#pragma once

// The Explorer's Compress page over the one CompressModel the Explorer model owns: the job
// list (or, while it is empty, the drop zone) on the left, the options for photos, videos
// and output in a column on the right (330 points wide where the page has room, narrower
// where it has not), and the bar with "Add Files…", "Clear List", the run's spinner and
// "Compress". Files dropped anywhere on the page are queued one by one. Every control writes to the model at once; the page keeps nothing but the
// drop highlight, so the list and the options survive leaving the page.
//
// Object names: "dropZone", "jobList", "listOutline", "chooseFiles", "addFiles", "clearList", "compress",
// "runSpinner", "format", "resize", "customEdge", "customEdgeRow", "useTargetSize",
// "targetMB", "targetRow", "quality", "qualityRow", "qualityText", "pngNote", "makeGIF",
// "codec", "container", "resolution", "useVideoTarget", "videoTargetMB",
// "videoTargetRow", "saveCopies", "removeOriginals".

#include <QList>
#include <QString>
#include <QWidget>

#include <vector>

#include "compress/compress_model.h"

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QPushButton;
class QSlider;
class QSpinBox;
class QStackedWidget;
class QVBoxLayout;

namespace korvane {

class CompressJobRow;
class Spinner;
class TextLabel;

class CompressPage : public QWidget {
    Q_OBJECT
public:
    explicit CompressPage(CompressModel& model, QWidget* parent = nullptr);

    static constexpr int settingsWidth = 330;  // in points of the type scale

    // The saving of a copy: "−42%" (U+2212) when smaller or equal, "+12%" when larger,
    // whole percent cut toward zero; empty when the original has no bytes.
    static QString savingBadge(qint64 originalBytes, qint64 outputBytes);
    // "70%" for 0.7: the whole percent, cut toward zero.
    static QString qualityText(double quality);
    // "Compress" is offered when no run is under way and some job waits.
    static bool canCompress(const CompressModel& model);

    bool isDropTarget() const { return isDropTarget_; }
    const std::vector<CompressJobRow*>& rows() const { return rows_; }

protected:
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dragLeaveEvent(QDragLeaveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QWidget* filesPane();
    QWidget* settingsColumn();
    QWidget* bottomBar();
    void refreshJobs();
    void refreshOptions();
    void refreshRunning();
    void rebuildRows();
    void setDropTarget(bool on);

    CompressModel& model_;
    bool isDropTarget_ = false;

    QStackedWidget* files_ = nullptr;
    QWidget* dropZone_ = nullptr;
    QWidget* listHolder_ = nullptr;
    QWidget* listOutline_ = nullptr;
    QVBoxLayout* rowsLayout_ = nullptr;
    std::vector<CompressJobRow*> rows_;

    QComboBox* format_ = nullptr;
    QComboBox* resize_ = nullptr;
    QWidget* customEdgeRow_ = nullptr;
    QSpinBox* customEdge_ = nullptr;
    QCheckBox* useTargetSize_ = nullptr;
    QWidget* targetRow_ = nullptr;
    QDoubleSpinBox* targetMB_ = nullptr;
    QWidget* qualityRow_ = nullptr;
    QSlider* quality_ = nullptr;
    TextLabel* qualityText_ = nullptr;
    TextLabel* pngNote_ = nullptr;
    QCheckBox* makeGIF_ = nullptr;
    QComboBox* codec_ = nullptr;
    QComboBox* container_ = nullptr;
    QComboBox* resolution_ = nullptr;
    QCheckBox* useVideoTarget_ = nullptr;
    QWidget* videoTargetRow_ = nullptr;
    QDoubleSpinBox* videoTargetMB_ = nullptr;
    QPushButton* saveCopies_ = nullptr;
    QCheckBox* removeOriginals_ = nullptr;

    QPushButton* addFiles_ = nullptr;
    QPushButton* clearList_ = nullptr;
    Spinner* runSpinner_ = nullptr;
    QPushButton* compress_ = nullptr;
};

}  // namespace korvane
