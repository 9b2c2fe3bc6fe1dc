#pragma once

// The icon the desktop gives a file or folder: its MIME type's icon from the theme (a
// folder's, an image's, a PDF's…), then the type's generic icon, in a square of `size`
// points of the type scale (20 unless given): it grows with the desktop's font as the
// file's name beside it does, and is never fewer pixels than points.

#include <QIcon>
#include <QPixmap>
#include <QString>
#include <QWidget>

namespace korvane {

class FileIcon : public QWidget {
    Q_OBJECT
public:
    explicit FileIcon(const QString& path, int size = 20, QWidget* parent = nullptr);

    // The icon of a path (by its name and, for folders, by what it is).
    static QIcon iconFor(const QString& path);
    // A picture of such an icon to be drawn `devicePixels` wide, in colour: the theme's
    // small folder pictures are outlines in a light window's text colour, invisible on a
    // dark one, while its pictures from 32 pixels up are in colour; so a small icon is
    // drawn from one of those, scaled down.
    static QPixmap fullColour(const QIcon& icon, int devicePixels);

    const QString& path() const { return path_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    QIcon icon_;
};

}  // namespace korvane
