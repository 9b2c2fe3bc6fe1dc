#pragma once

// The Docker Images card of the Developer page: the first 20 images docker listed, with
// their sizes, each removable by itself, and a button that removes every untagged one.
// Both removals are confirmed first (the page holds the confirmations): docker cannot
// put an image in the Trash.

#include <QString>
#include <QWidget>

#include "cleanup/docker_image.h"

namespace korvane {

class DeveloperView;

class DockerImagesView : public QWidget {
    Q_OBJECT
public:
    static constexpr std::size_t shownLimit = 20;

    explicit DockerImagesView(DeveloperView& page, QWidget* parent = nullptr);

    static QString firstLine(const DockerImage& image);
    static QString secondLine(const DockerImage& image);
    static QString removeMessage(const DockerImage& image);
    static QString pruneMessage();

private:
    QWidget* imageRow(const DockerImage& image);

    DeveloperView& page_;
};

}  // namespace korvane
