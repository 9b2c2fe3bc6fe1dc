/*
 * Builds the Docker Images card: a title, a summary with the count and total size of all images,
 * one row per image up to shownLimit, and a button for untagged images when there are any. No
 * button here removes anything itself. Each one asks the page to open a confirmation through
 * setConfirmImage or setConfirmPrune, and the page's dialog then calls the model. The static text
 * helpers also supply the page's dialog messages.
 */
#include "developer/docker_images_view.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>

#include "cleanup/byte_format.h"
#include "developer/developer_model.h"
#include "developer/developer_parts_view.h"
#include "developer/developer_view.h"
#include "ui/divider.h"
#include "ui/symbol_icon.h"
#include "ui/text_label.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

using DeveloperParts::label;
using DeveloperParts::text;

}  // namespace

QString DockerImagesView::firstLine(const DockerImage& image) {
    // An untagged image has no name, so its id stands in, cut to the first 12 characters; a
    // shorter id is shown whole.
    if (image.isDangling()) return QStringLiteral("Untagged image ") + text(image.id.substr(0, 12));
    return text(image.repository);
}

QString DockerImagesView::secondLine(const DockerImage& image) {
    // An untagged image's second line is only its creation text, since there is no tag to show.
    if (image.isDangling()) return text(image.created);
    return text(image.tag) + QStringLiteral(" · ") + text(image.created);
}

QString DockerImagesView::removeMessage(const DockerImage& image) {
    // Reads as repository:tag · long size, followed by a note that the image can be fetched or
    // built again.
    return text(image.repository) + QStringLiteral(":") + text(image.tag) + QStringLiteral(" · ") +
           text(ByteFormat::longText(image.bytes)) + QStringLiteral(". You can pull or build it again later.");
}

QString DockerImagesView::pruneMessage() {
    return QStringLiteral(
        "Old layers left behind by rebuilds. Docker can't move them to the Trash; a later build or "
        "pull makes what it needs again.");
}

DockerImagesView::DockerImagesView(DeveloperView& page, QWidget* parent) : QWidget(parent), page_(page) {
    setObjectName(QStringLiteral("dockerSection"));
    // Dereferenced unchecked: the page adds this card only when the model has a Docker list.
    const std::vector<DockerImage>& images = *page_.model().dockerImages();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(8);
    column->addWidget(DeveloperParts::title(QStringLiteral("shippingbox"), QStringLiteral("Docker Images")));
    std::int64_t total = 0;
    // The total covers every image, including ones beyond the rows shown, so the summary can
    // exceed the visible sizes.
    for (const DockerImage& image : images) total += image.bytes;
    auto* summary =
        label(QString::number(images.size()) + QStringLiteral(" images · ") + text(ByteFormat::longText(total)),
              TextStyle::caption, Tone::secondary);
    summary->setObjectName(QStringLiteral("summary"));
    column->addWidget(summary);
    // At most shownLimit rows are built, each with a divider above it; an empty list leaves only
    // the title and summary.
    for (std::size_t i = 0; i < std::min(images.size(), shownLimit); ++i) {
        column->addWidget(new Divider);
        column->addWidget(imageRow(images[i]));
    }
    // The button appears when any image in the whole list is untagged, even one beyond the shown
    // rows.
    if (std::any_of(images.begin(), images.end(), [](const DockerImage& image) { return image.isDangling(); })) {
        auto* prune = new QPushButton(QStringLiteral("Remove All Untagged Images…"));
        prune->setObjectName(QStringLiteral("removeUntagged"));
        connect(prune, &QPushButton::clicked, this, [this] { page_.setConfirmPrune(true); });
        auto* line = new QHBoxLayout;
        line->addWidget(prune);
        line->addStretch(1);
        column->addLayout(line);
    }
}

QWidget* DockerImagesView::imageRow(const DockerImage& image) {
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("imageRow"));
    // The accessible name reuses the first line, so screen readers hear the same name as the row
    // shows.
    row->setAccessibleName(firstLine(image));
    QHBoxLayout* line = DeveloperParts::row(row, 10);
    auto* symbolBox = new QWidget;
    // A fixed, scaled width keeps every row's text starting at the same place.
    symbolBox->setFixedWidth(TypeScale::pixels(22));
    auto* symbol = new SymbolIcon(QStringLiteral("shippingbox.fill"), 13);
    symbol->setFixedColor(Colors::hue(0));
    DeveloperParts::row(symbolBox, 0)->addWidget(symbol, 0, Qt::AlignCenter);
    line->addWidget(symbolBox, 0, Qt::AlignVCenter);
    auto* lines = new QVBoxLayout;
    lines->setSpacing(1);
    auto* first = label(firstLine(image), TextStyle::body);
    first->setObjectName(QStringLiteral("name"));
    first->setElideMiddle(true);
    lines->addWidget(first);
    auto* second = label(secondLine(image), TextStyle::callout, Tone::secondary);
    second->setObjectName(QStringLiteral("detail"));
    second->setElideMiddle(true);
    lines->addWidget(second);
    line->addLayout(lines, 1);
    auto* size = DeveloperParts::size(image.bytes);
    size->setObjectName(QStringLiteral("size"));
    line->addWidget(size, 0, Qt::AlignVCenter);
    auto* remove = new QPushButton(QStringLiteral("Remove…"));
    remove->setObjectName(QStringLiteral("removeImage"));
    remove->setAccessibleName(QStringLiteral("Remove ") + firstLine(image));
    // The image is captured by value, so the click still has its data after a rebuild replaces the
    // model's list.
    connect(remove, &QPushButton::clicked, this, [this, image] { page_.setConfirmImage(image); });
    line->addWidget(remove, 0, Qt::AlignVCenter);
    return row;
}

}  // namespace korvane
