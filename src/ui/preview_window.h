#pragma once

// Korvane's own preview of a file, for desktops without a previewer service: an image
// scaled to fit, the start of a text file as text, or for anything else the file's icon,
// kind, size and date with an Open button. Images are decoded in the background. Escape or Space closes it. Each preview is its
// own window that deletes itself when closed.

#include <QImage>
#include <QString>
#include <QWidget>

namespace korvane {

class PreviewWindow : public QWidget {
    Q_OBJECT
public:
    explicit PreviewWindow(const QString& path, QWidget* parent = nullptr);

    // Makes a preview window and shows it.
    static PreviewWindow* showFile(const QString& path);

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
    QWidget* imageView(const QString& path);
    QWidget* textView(const QString& path);
    QWidget* detailsView(const QString& path);
    void showImage(const QString& path, QWidget* holder, QWidget* spinner, const QImage& image);

    Kind kind_ = Kind::details;
    bool loading_ = false;
};

}  // namespace korvane
