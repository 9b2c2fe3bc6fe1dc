#pragma once

// Korvane's own preview of a file, for desktops without a previewer service: an image
// scaled to fit, the start of a text file as text, or for anything else the file's icon,
// kind, size and date with an Open button. Escape or Space closes it. Each preview is its
// own window that deletes itself when closed.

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

    // How much of a text file is shown.
    static constexpr qint64 textLimit = 256 * 1024;

protected:
    void keyPressEvent(QKeyEvent* event) override;

private:
    QWidget* imageView(const QString& path);
    QWidget* textView(const QString& path);
    QWidget* detailsView(const QString& path);

    Kind kind_ = Kind::details;
};

}  // namespace korvane
