#include "ui/preview_window.h"

#include <QDateTime>
#include <QFile>
#include <QFontDatabase>
#include <QGuiApplication>
#include <QImageReader>
#include <QKeyEvent>
#include <QLabel>
#include <QLocale>
#include <QMimeDatabase>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QScreen>
#include <QVBoxLayout>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "cleanup/byte_format.h"
#include "platform/path_parts.h"
#include "system/background_qt.h"
#include "ui/file_commands.h"
#include "ui/file_icon.h"
#include "ui/spinner.h"
#include "ui/text_label.h"
#include "ui/window_fit.h"

namespace korvane {

namespace {

// The largest picture shown, where the screen has room for it.
const QSize imageBox(900, 640);

// What the file system says about the path, asked by its bytes.
struct Facts {
    bool exists = false;
    bool isFile = false;
    bool isFolder = false;
    qint64 size = 0;
    QDateTime modified;
};

Facts factsOf(const std::string& path) {
    Facts facts;
    struct stat status {};
    if (::stat(path.c_str(), &status) != 0) return facts;
    facts.exists = true;
    facts.isFile = S_ISREG(status.st_mode);
    facts.isFolder = S_ISDIR(status.st_mode);
    facts.size = static_cast<qint64>(status.st_size);
    facts.modified = QDateTime::fromSecsSinceEpoch(status.st_mtim.tv_sec);
    return facts;
}

// Opens the file by its bytes; a QString spelling of a name that is no UTF-8 names
// another file.
bool openForReading(QFile& file, const std::string& path) {
    const int descriptor = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) return false;
    if (!file.open(descriptor, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(descriptor);
        return false;
    }
    return true;
}

// The file's kind, by its name and, for a file that can be read, its first bytes.
QMimeType typeOf(const std::string& path, const QString& name, const Facts& facts) {
    const QMimeDatabase types;
    if (facts.isFolder) return types.mimeTypeForName(QStringLiteral("inode/directory"));
    QFile file;
    if (facts.isFile && openForReading(file, path)) return types.mimeTypeForFileNameAndData(name, &file);
    return types.mimeTypeForFile(name, QMimeDatabase::MatchExtension);
}

}  // namespace

PreviewWindow* PreviewWindow::showFile(const QString& path) {
    return showFile(QFile::encodeName(path).toStdString());
}

PreviewWindow* PreviewWindow::showFile(const std::string& path) {
    auto* window = new PreviewWindow(path);
    window->setAttribute(Qt::WA_DeleteOnClose);
    // The size it asked for, not the one the room under a guessed frame cut that to: it
    // grows back to it once its real frame is known.
    const QSize size = window->asked_.isValid()
                           ? window->asked_
                           : (window->testAttribute(Qt::WA_Resized) ? window->size() : window->sizeHint());
    WindowFit::open(*window, size, window->minimumSizeHint(), {});
    window->show();
    window->raise();
    window->activateWindow();
    return window;
}

PreviewWindow::PreviewWindow(const QString& path, QWidget* parent)
    : PreviewWindow(QFile::encodeName(path).toStdString(), parent) {}

PreviewWindow::PreviewWindow(const std::string& path, QWidget* parent)
    : QWidget(parent, Qt::Window), path_(path), name_(QString::fromStdString(lastPathComponent(path))) {
    setObjectName(QStringLiteral("previewWindow"));
    setWindowTitle(name_);
    if (QScreen* screen = QGuiApplication::primaryScreen())
        room_ = WindowFit::room(*screen, WindowFit::expectedFrame(*this));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);

    const Facts facts = factsOf(path_);
    const QMimeType type = typeOf(path_, name_, facts);
    QWidget* view = nullptr;
    if (facts.isFile && type.name().startsWith(QLatin1String("image/"))) view = imageView();
    if (!view && facts.isFile && type.inherits(QStringLiteral("text/plain"))) view = textView();
    if (!view) view = detailsView();
    layout->addWidget(view);
}

QWidget* PreviewWindow::imageView() {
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
        [path = path_, box = imageBox.boundedTo(room_.size())] {
            QFile file;
            if (!openForReading(file, path)) return QImage();
            QImageReader reader(&file);
            reader.setAutoTransform(true);
            QSize size = reader.size();
            if (size.isValid() && (size.width() > box.width() || size.height() > box.height())) {
                size.scale(box, Qt::KeepAspectRatio);
                reader.setScaledSize(size);
            }
            return reader.read();
        },
        [this, holder, spinner](QImage image) { showImage(holder, spinner, image); });
    return holder;
}

void PreviewWindow::showImage(QWidget* holder, QWidget* spinner, const QImage& image) {
    loading_ = false;
    spinner->hide();
    spinner->deleteLater();
    if (image.isNull()) {
        // Not a picture after all (or a broken one): what is known about the file instead.
        QWidget* details = detailsView();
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
    label->setAccessibleName(name_);
    holder->layout()->addWidget(label);
    label->show();
    if (isWindow()) fitInRoom(sizeHint().expandedTo(size()));
    emit loaded();
}

QWidget* PreviewWindow::textView() {
    QFile file;
    if (!openForReading(file, path_)) return nullptr;
    kind_ = Kind::text;
    auto* text = new QPlainTextEdit(this);
    text->setObjectName(QStringLiteral("text"));
    text->setReadOnly(true);
    text->setFont(QFontDatabase::systemFont(QFontDatabase::FixedFont));
    text->setPlainText(QString::fromUtf8(file.read(textLimit)));
    text->setAccessibleName(name_);
    fitInRoom(QSize(720, 520));
    return text;
}

QWidget* PreviewWindow::detailsView() {
    kind_ = Kind::details;
    const Facts facts = factsOf(path_);
    auto* panel = new QWidget(this);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(32, 28, 32, 24);
    column->setSpacing(8);
    column->addWidget(new FileIcon(QString::fromStdString(path_), 64, panel), 0, Qt::AlignHCenter);
    auto* name = new TextLabel(name_, TextStyle::headline, Tone::primary, panel);
    name->setObjectName(QStringLiteral("name"));
    name->setAlignment(Qt::AlignHCenter);
    column->addWidget(name);
    QStringList lines;
    lines << typeOf(path_, name_, facts).comment();
    if (facts.isFile) lines << QString::fromStdString(ByteFormat::longText(facts.size));
    if (facts.exists) lines << QLocale().toString(facts.modified, QLocale::LongFormat);
    auto* details = new TextLabel(lines.join(QLatin1Char('\n')), TextStyle::callout, Tone::secondary, panel);
    details->setObjectName(QStringLiteral("details"));
    details->setAlignment(Qt::AlignHCenter);
    column->addWidget(details);
    auto* open = new QPushButton(tr("Open"), panel);
    open->setObjectName(QStringLiteral("open"));
    connect(open, &QPushButton::clicked, this, [path = path_] { FileCommands::open(path); });
    column->addSpacing(8);
    column->addWidget(open, 0, Qt::AlignHCenter);
    return panel;
}

void PreviewWindow::fitInRoom(const QSize& size) {
    if (isVisible()) {
        // Framed by now, or soon: the room with the frame the manager drew, not the guess
        // made before it was shown.
        if (QScreen* screen = this->screen()) room_ = WindowFit::room(*screen, WindowFit::expectedFrame(*this));
    } else {
        asked_ = size;
    }
    if (room_.isEmpty()) {
        resize(size);
        return;
    }
    setMinimumSize(minimumSize().boundedTo(room_.size()));
    const QSize bounded = size.boundedTo(room_.size());
    // Grown on screen, the window may now reach past the screen's edge: it moves back in.
    if (isVisible()) {
        setGeometry(WindowFit::inside(QRect(geometry().topLeft(), bounded), room_));
    } else {
        resize(bounded);
    }
}

void PreviewWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape || event->key() == Qt::Key_Space) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

}  // namespace korvane
