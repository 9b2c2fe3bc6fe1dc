#include "compress/compress_page_row.h"

#include <QFileInfo>
#include <QHBoxLayout>
#include <QPainter>
#include <QPainterPath>

#include "cleanup/byte_format.h"
#include "compress/compress_page.h"
#include "ui/byte_text.h"
#include "ui/colors.h"
#include "ui/file_commands.h"
#include "ui/file_icon.h"
#include "ui/plain_tool_tip.h"
#include "ui/spinner.h"
#include "ui/symbol_button.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

constexpr int thumbnailSide = 40;

// The picture of the source, or its file icon until the model has one. The first time
// the row is drawn (it has come on screen) the model is asked for the picture.
class Thumbnail : public QWidget {
public:
    Thumbnail(CompressModel& model, const CompressJob& job, QWidget* parent)
        : QWidget(parent), model_(model), path_(job.filePath()), icon_(FileIcon::iconFor(job.source)) {
        setObjectName(QStringLiteral("thumbnail"));
        setFixedSize(thumbnailSide, thumbnailSide);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        if (!asked_) {
            asked_ = true;
            model_.loadThumbnail(path_);
        }
        QPainter painter(this);
        painter.setRenderHints(QPainter::Antialiasing | QPainter::SmoothPixmapTransform);
        const auto found = model_.thumbnails().constFind(QByteArray::fromStdString(path_));
        if (found == model_.thumbnails().cend() || found->isNull()) {
            icon_.paint(&painter, rect(), Qt::AlignCenter);
            return;
        }
        // Filled and cropped, never stretched.
        const QImage& image = *found;
        const QSizeF scaled = QSizeF(image.size()).scaled(QSizeF(size()), Qt::KeepAspectRatioByExpanding);
        const QRectF target((width() - scaled.width()) / 2, (height() - scaled.height()) / 2, scaled.width(),
                            scaled.height());
        QPainterPath clip;
        clip.addRoundedRect(QRectF(rect()), 6, 6);
        painter.setClipPath(clip);
        painter.drawImage(target, image);
    }

private:
    CompressModel& model_;
    std::string path_;
    QIcon icon_;
    bool asked_ = false;
};

// One line of text in a tone, cut at the end with an ellipsis where the row is narrow;
// the whole text stays in the tool tip.
class ElidedText : public QWidget {
public:
    ElidedText(const QString& text, const QFont& font, Tone tone, QWidget* parent)
        : QWidget(parent), text_(text), tone_(tone) {
        setFont(font);
        setToolTip(plainToolTip(text));
        setAccessibleName(text);
        setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        setMinimumWidth(TypeScale::pixels(60));
    }
    QString text() const { return text_; }
    QSize sizeHint() const override { return {fontMetrics().horizontalAdvance(text_) + 2, fontMetrics().height() + 2}; }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setPen(Colors::of(tone_, palette()));
        painter.drawText(rect(), Qt::AlignLeft | Qt::AlignVCenter,
                         fontMetrics().elidedText(text_, Qt::ElideRight, width()));
    }

private:
    QString text_;
    Tone tone_;
};

// The saving in a capsule: the text and the capsule's 15 % fill in the badge colour.
class Badge : public QWidget {
public:
    Badge(const QString& text, bool smaller, QWidget* parent) : QWidget(parent), text_(text), smaller_(smaller) {
        setObjectName(QStringLiteral("badge"));
        setFont(TypeScale::font(TextStyle::caption, QFont::DemiBold));
        setAccessibleName(text);
        setFixedSize(sizeHint());
    }
    QSize sizeHint() const override {
        if (text_.isEmpty()) return {0, 0};
        return {fontMetrics().horizontalAdvance(text_) + 12, fontMetrics().height() + 4};
    }
    QString text() const { return text_; }

protected:
    void paintEvent(QPaintEvent*) override {
        if (text_.isEmpty()) return;
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        const QColor colour = smaller_ ? Colors::success(palette()) : Colors::warning(palette());
        QColor fill = colour;
        fill.setAlphaF(0.15f);
        QPainterPath capsule;
        capsule.addRoundedRect(QRectF(rect()), height() / 2.0, height() / 2.0);
        painter.fillPath(capsule, fill);
        painter.setPen(colour);
        painter.drawText(rect(), Qt::AlignCenter, text_);
    }

private:
    QString text_;
    bool smaller_;
};

}  // namespace

CompressJobRow::CompressJobRow(CompressModel& model, const CompressJob& job, bool alternate, QWidget* parent)
    : QWidget(parent), model_(model), job_(job), alternate_(alternate) {
    setObjectName(QStringLiteral("jobRow"));
    layout_ = new QHBoxLayout(this);
    layout_->setContentsMargins(10, 6, 10, 6);
    layout_->setSpacing(10);
    thumbnail_ = new Thumbnail(model, job, this);
    layout_->addWidget(thumbnail_);
    auto* name = new TextLabel(QFileInfo(job.source).fileName(), TextStyle::body, Tone::primary, this);
    name->setObjectName(QStringLiteral("name"));
    name->setElideMiddle(true);
    name->setToolTip(plainToolTip(job.source));
    name->setMinimumWidth(TypeScale::pixels(80));
    // The name takes no more than it needs and, where the row is narrow, what the status
    // leaves; next to an error sentence the two share the width two to three, each cut
    // with an ellipsis.
    name->setMaximumWidth(name->sizeHint().width());
    layout_->addWidget(name, 2);
    layout_->addStretch(0);
    buildStatus();
}

CompressJobRow::Status CompressJobRow::statusOf(const CompressJob& job) {
    if (job.isRunning) return Status::running;
    if (job.error) return Status::failed;
    if (job.output && job.outputBytes) return Status::done;
    return Status::pending;
}

void CompressJobRow::setJob(const CompressJob& job) {
    const bool same = statusOf(job) == statusOf(job_) && job.error == job_.error && job.output == job_.output &&
                      job.outputBytes == job_.outputBytes && job.originalBytes == job_.originalBytes;
    job_ = job;
    if (!same) buildStatus();
}

void CompressJobRow::refreshThumbnail() {
    thumbnail_->update();
}

void CompressJobRow::buildStatus() {
    if (status_) {
        layout_->removeWidget(status_);
        delete status_;
    }
    status_ = new QWidget(this);
    auto* row = new QHBoxLayout(status_);
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(8);
    int stretch = 0;
    switch (statusOf(job_)) {
        case Status::running: {
            auto* spinner = new Spinner(16, status_);
            spinner->setObjectName(QStringLiteral("spinner"));
            row->addWidget(spinner);
            break;
        }
        case Status::failed: {
            row->setSpacing(4);
            row->addStretch(1);  // at the trailing end while the sentence fits
            row->addWidget(new SymbolIcon(QStringLiteral("exclamationmark.triangle.fill"), 12, Tone::warning, status_));
            auto* text = new ElidedText(*job_.error, TypeScale::font(TextStyle::caption), Tone::warning, status_);
            text->setObjectName(QStringLiteral("error"));
            row->addWidget(text);
            status_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
            stretch = 3;
            break;
        }
        case Status::done: {
            auto* sizes =
                new TextLabel(sizeText(job_.originalBytes) + QStringLiteral(" \u2192 ") + sizeText(*job_.outputBytes),
                              TextStyle::body, Tone::primary, status_);
            sizes->setObjectName(QStringLiteral("sizes"));
            row->addWidget(sizes);
            row->addWidget(new Badge(CompressPage::savingBadge(job_.originalBytes, *job_.outputBytes),
                                     *job_.outputBytes < job_.originalBytes, status_));
            auto* reveal = new SymbolButton(QStringLiteral("arrow.right.circle.fill"), 16, status_);
            reveal->setObjectName(QStringLiteral("reveal"));
            reveal->setToolTip(tr("Show the copy in Files"));
            reveal->setAccessibleName(tr("Show the copy in Files"));
            const std::string output = *job_.output;
            connect(reveal, &QToolButton::clicked, this, [output] { FileCommands::reveal(output); });
            row->addWidget(reveal);
            break;
        }
        case Status::pending: {
            auto* size = new TextLabel(sizeText(job_.originalBytes), TextStyle::body, Tone::secondary, status_);
            size->setObjectName(QStringLiteral("pending"));
            row->addWidget(size);
            break;
        }
    }
    layout_->addWidget(status_, stretch);
}

void CompressJobRow::paintEvent(QPaintEvent*) {
    if (!alternate_) return;
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath shape;
    shape.addRoundedRect(QRectF(rect()), 6, 6);
    painter.fillPath(shape, Colors::surface(1, palette()));
}

}  // namespace korvane
