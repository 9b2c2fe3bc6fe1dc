#pragma once

// The icon the desktop gives a file or folder: its MIME type's icon from the theme (a
// folder's, an image's, a PDF's…), then the type's generic icon, in a square of `size`
// points (20 unless given).

#include <QIcon>
#include <QString>
#include <QWidget>

namespace korvane {

class FileIcon : public QWidget {
    Q_OBJECT
public:
    explicit FileIcon(const QString& path, int size = 20, QWidget* parent = nullptr);

    // The icon of a path (by its name and, for folders, by what it is).
    static QIcon iconFor(const QString& path);

    const QString& path() const { return path_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    QString path_;
    QIcon icon_;
};

}  // namespace korvane
