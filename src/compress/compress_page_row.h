#pragma once

// One row of the Compress page's job list: the thumbnail (40 × 40, rounded), the file
// name, and at the trailing end what the job has come to: the original size while it
// waits, a spinner while it runs, the warning with the model's sentence when it has no
// copy, or both sizes with the saving badge and a button that shows the copy in the file
// manager. Rows on odd positions get the list's alternate background.
//
// Object names: "thumbnail", "name", "pending", "spinner", "error", "sizes", "badge",
// "reveal".

#include <QWidget>

#include "compress/compress_model.h"

class QHBoxLayout;

namespace korvane {

class CompressJobRow : public QWidget {
    Q_OBJECT
public:
    CompressJobRow(CompressModel& model, const CompressJob& job, bool alternate, QWidget* parent = nullptr);

    const CompressJob& job() const { return job_; }
    // Shows the job's newest state; the status part is rebuilt only when it changed.
    void setJob(const CompressJob& job);
    // The model has a new thumbnail for this row's file.
    void refreshThumbnail();

    enum class Status { pending, running, failed, done };
    // Running first, then the error, then the copy; a copy without its size still waits.
    static Status statusOf(const CompressJob& job);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void buildStatus();

    CompressModel& model_;
    CompressJob job_;
    bool alternate_;
    QWidget* thumbnail_;
    QHBoxLayout* layout_;
    QWidget* status_ = nullptr;
};

}  // namespace korvane
