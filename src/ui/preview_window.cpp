#include "ui/preview_window.h"

#include <QDateTime>
#include <QFile>
#include <QFileInfo>
#include <QFontDatabase>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QVBoxLayout>

#include "cleanup/byte_format.h"
#include "ui/file_commands.h"
#include "system/background_qt.h"
#include "ui/file_icon.h"
#include "ui/spinner.h"
#include "ui/text_label.h"

namespace korvane {

namespace {

const QSize imageBox(900, 640);

}  // namespace

PreviewWindow* PreviewWindow::showFile(const QString& path) {
    auto* window = new PreviewWindow(path);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

PreviewWindow::PreviewWindow(const QString& path, QWidget* parent) : QWidget(parent, Qt::Window) {
    setObjectName(QStringLiteral("previewWindow"));
    setWindowTitle(QFileInfo(path).fileName());
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const QFileInfo info(path);
    const QMimeType type = QMimeDatabase().mimeTypeForFile(info);
    QWidget* view = nullptr;
    if (info.isFile() && type.name().startsWith(QLatin1String("image/"))) {
        view = imageView(path);
    }
    if (!view && info.isFile() && type.inherits(QStringLiteral("text/plain"))) view = textView(path);
    if (!view) view = detailsView(path);
    layout->addWidget(view);
}

QWidget* PreviewWindow::imageView(const QString& path) {
    kind_ = Kind::image;
    loading_ = true;
    auto* holder = new QWidget(this);
    holder->setObjectName(QStringLiteral("imageHolder"));
    holder->setMinimumSize(320, 240);
    auto* stack = new QVBoxLayout(holder);
    stack->setContentsMargins(0, 0, 0, 0);
    auto* spinner = new Spinner(16, holder);
    spinner->setObjectName(QStringLiteral("loading"));
    stack->addWidget(spinner, 0, Qt::AlignCenter);
    // A big photo takes seconds to decode: that happens off the main thread, and the
    // picture takes the spinner's place when it is ready.
    runInBackground(
        this,
        [path] {
            QImageReader reader(path);
            reader.setAutoTransform(true);
            QSize size = reader.size();
            if (size.isValid() && (size.width() > imageBox.width() || size.height() > imageBox.height())) {
                size.scale(imageBox, Qt::KeepAspectRatio);
                reader.setScaledSize(size);
            }
            return reader.read();
        },
        [this, path, holder, spinner](QImage image) { showImage(path, holder, spinner, image); });
    return holder;
}

void PreviewWindow::showImage(const QString& path, QWidget* holder, QWidget* spinner, const QImage& image) {
    loading_ = false;
    spinner->hide();
    spinner->deleteLater();
    if (image.isNull()) {
        // Not a picture after all (or a broken one): what is known about the file instead.
        QWidget* details = detailsView(path);
        layout()->replaceWidget(holder, details);
        holder->hide();
        holder->deleteLater();
        details->show();
        emit loaded();
        return;
    }
    auto* label = new QLabel(holder);
    label->setObjectName(QStringLiteral("image"));
    label->setAlignment(Qt::AlignCenter);
    label->setPixmap(QPixmap::fromImage(image));
    label->setAccessibleName(QFileInfo(path).fileName());
    holder->layout()->addWidget(label);
    label->show();
    if (isWindow()) resize(sizeHint().expandedTo(size()));
    emit loaded();
}

QWidget* PreviewWindow::textView(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return nullptr;
    kind_ = Kind::text;
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("text"));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlainText(QString::fromUtf8(file.read(textLimit)));
    text->setAccessibleName(QFileInfo(path).fileName());
    resize(720, 520);
    return text;
}

QWidget* PreviewWindow::detailsView(const QString& path) {
    kind_ = Kind::details;
    const QFileInfo info(path);
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(32, 28, 32, 24);
    column->setSpacing(8);
    column->addWidget(new FileIcon(path, 64, panel), 0, Qt::AlignHCenter);
    auto* name =
        new TextLabel(info.fileName().isEmpty() ? path : info.fileName(), TextStyle::headline, Tone::primary, panel);
    name->setObjectName(QStringLiteral("name"));
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    QStringList lines;
    lines << QMimeDatabase().mimeTypeForFile(info).comment();
    if (info.isFile()) lines << QString::fromStdString(ByteFormat::longText(info.size()));
    if (info.exists()) lines << QLocale().toString(info.lastModified(), QLocale::LongFormat);
    auto* details = new TextLabel(lines.join(QLatin1Char('\n')), TextStyle::callout, Tone::secondary, panel);
    details->setObjectName(QStringLiteral("details"));
    details->setAlignment(Qt::AlignHCenter);
    column->addWidget(details);
    auto* open = new QPushButton(tr("Open"), panel);
    open->setObjectName(QStringLiteral("open"));
    connect(open, &QPushButton::clicked, this, [path] { FileCommands::open(path); });
    column->addSpacing(8);
    column->addWidget(open, 0, Qt::AlignHCenter);
    return panel;
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace korvane
