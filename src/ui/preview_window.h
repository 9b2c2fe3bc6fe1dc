#pragma once

// Korvane's own preview of a file, for desktops without a previewer service: an image
// scaled to fit, the start of a text file as text, or for anything else the file's icon,
// kind, size and date with an Open button. Images are decoded in the background. Escape or
// Space closes it. Each preview is its own window that deletes itself when closed. The file
// is read by its path's bytes, so a name that is no UTF-8 is previewed as itself.

#include <QImage>
#include <QRect>
#include <QString>
#include <QWidget>

#include <string>

namespace korvane {

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(const QString& path, QWidget* parent = nullptr);
    explicit PreviewWindow(const std::string& path, QWidget* parent = nullptr);

    // Makes a preview window and shows it.
    static PreviewWindow* showFile(const QString& path);
    static PreviewWindow* showFile(const std::string& path);

    enum class Kind { image, text, details };
    Kind kind() const { return kind_; }
    // An image is being decoded; `loaded` follows when it shows (or the details instead).
    bool isLoading() const { return loading_; }

    // How much of a text file is shown.
    static constexpr qint64 textLimit = 256 * 1024;

signals:
    void loaded();

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* imageView();
    QWidget* textView();
    QWidget* detailsView();
    void showImage(QWidget* holder, QWidget* spinner, const QImage& image);
    // Takes `size`, or as much of it as the screen has room for, whole inside the screen.
    void fitInRoom(const QSize& size);

    // The file's path as the file system's bytes, and its name as shown.
    std::string path_;
    QString name_;

    Kind kind_ = Kind::details;
    bool loading_ = false;
    // Where the window may lie on its screen, its frame aside; empty without a screen.
    QRect room_;
    // The size it asked for before it was shown, where it sized itself.
    QSize asked_;
};

}  // namespace korvane
