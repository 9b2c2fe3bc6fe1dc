/*
 * Shows one app's network hosts and its processes' open files below an expanded row. The hosts
 * text is fixed when the pane is built, while the files come from the model: "Refresh" and the
 * first showing ask the model to load them, and every openFilesChanged signal redraws the list
 * from the model's map for this app.
 */
#include "apps/app_detail_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include "apps/apps_model.h"
#include "apps/apps_text.h"
#include "cleanup/path_display.h"
#include "ui/layout_clear.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

// Captions in a monospace family, with the style hint as a fallback when that family name doesn't
// resolve to a font.
TextLabel* monospaced(const QString& text, Tone tone) {
    auto* label = new TextLabel(text, TextStyle::caption2, tone);
    QFont font = label->font();
    font.setFamily(QStringLiteral("monospace"));
    font.setStyleHint(QFont::Monospace);
    label->setFont(font);
    return label;
}

}  // namespace

AppDetail::AppDetail(AppsModel& model, InstalledApp app, AppActivity::Summary summary, QWidget* parent)
    : QWidget(parent), model_(model), app_(std::move(app)) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 0);
    layout->setSpacing(4);
    auto* hostsHeading = new TextLabel(tr("Network hosts (24 h)"), TextStyle::caption);
    hostsHeading->setTextStyle(TextStyle::caption, QFont::Bold);
    layout->addWidget(hostsHeading);
    auto* hosts = monospaced(QString::fromStdString(AppsText::hostsText(summary.hosts)), Tone::secondary);
    hosts->setObjectName(QStringLiteral("hosts"));
    hosts->setWordWrap(true);
    hosts->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(hosts);

    auto* filesRow = new QHBoxLayout;
    auto* filesHeading = new TextLabel(tr("Open files"), TextStyle::caption);
    filesHeading->setTextStyle(TextStyle::caption, QFont::Bold);
    filesRow->addWidget(filesHeading);
    auto* refresh = new QPushButton(tr("Refresh"));
    refresh->setObjectName(QStringLiteral("refreshOpenFiles"));
    refresh->setFlat(true);
    refresh->setFont(TypeScale::font(TextStyle::caption));
    refresh->setCursor(Qt::PointingHandCursor);
    // The loaded list is not read here; it arrives through openFilesChanged, which showFiles
    // handles.
    connect(refresh, &QPushButton::clicked, this, [this] { model_.loadOpenFiles(app_.name); });
    filesRow->addWidget(refresh);
    filesRow->addStretch(1);
    layout->addLayout(filesRow);
    files_ = new QVBoxLayout;
    files_->setSpacing(2);
    layout->addLayout(files_);
    // The signal carries no app name, so any app's update redraws this pane from the model.
    connect(&model_, &AppsModel::openFilesChanged, this, &AppDetail::showFiles);
    showFiles();
}

void AppDetail::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // Loads only when the model holds no entry for the app; an empty list already counts as looked
    // up, so it isn't asked for again.
    if (!model_.openFiles().contains(app_.name)) model_.loadOpenFiles(app_.name);
}

void AppDetail::showFiles() {
    refillLayout(files_, [&] {
        auto found = model_.openFiles().find(app_.name);
        // With no entry for this app yet, no file rows are added.
        if (found == model_.openFiles().end()) return;
        const auto& paths = found->second;
        // At most 15 paths are shown, with the home folder written as a tilde: 20 paths give 15
        // lines and "and 5 more".
        for (std::size_t i = 0; i < std::min<std::size_t>(paths.size(), 15); ++i) {
            auto* line = monospaced(QString::fromStdString(PathDisplay::tilde(paths[i], model_.home())), Tone::primary);
            line->setElideMiddle(true);
            line->setObjectName(QStringLiteral("openFile"));
            files_->addWidget(line);
        }
        if (paths.size() > 15) {
            auto* more = new TextLabel(tr("and %1 more").arg(paths.size() - 15), TextStyle::caption2, Tone::secondary);
            more->setObjectName(QStringLiteral("moreFiles"));
            files_->addWidget(more);
        }
    });
}

}  // namespace korvane
