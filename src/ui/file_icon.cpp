/*
 * Looks up a file's icon by its MIME type, guessed from the name alone (or fixed as a folder's),
 * and shows it in a fixed square sized by the type scale. The icon is chosen once, at
 * construction; each paint renders it at the widget's width in device pixels and lets the painter
 * scale that picture into the square.
 */
#include "ui/file_icon.h"

#include <QFileInfo>
#include <QMimeDatabase>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "ui/icons.h"
#include "ui/type_scale.h"

namespace korvane {

QIcon FileIcon::iconFor(const QString& path) {
    // Sets the icon search paths and theme name first (a one-time step), so the hasThemeIcon
    // checks below can find the theme's pictures.
    Icons::useFallbackTheme();
    const QFileInfo info(path);
    // By name only: reading a file's first bytes would wait on the disk.
    const QMimeType type = info.isDir() ? QMimeDatabase().mimeTypeForName(QStringLiteral("inode/directory"))
                                        : QMimeDatabase().mimeTypeForFile(info, QMimeDatabase::MatchExtension);
    // The first name the theme knows wins: the type's own icon, then its generic one, then the
    // plain text file icon; empty names are skipped.
    for (const QString& name : {type.iconName(), type.genericIconName(), QStringLiteral("text-x-generic")}) {
        if (!name.isEmpty() && QIcon::hasThemeIcon(name)) return QIcon::fromTheme(name);
    }
    return QIcon::fromTheme(QStringLiteral("text-x-generic"));
}

FileIcon::FileIcon(const QString& path, int size, QWidget* parent)
    : QWidget(parent), path_(path), icon_(iconFor(path)) {
    const int side = TypeScale::atLeastPixels(size);
    setFixedSize(side, side);
}

void FileIcon::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    painter.setRenderHint(QPainter::SmoothPixmapTransform);
    // Rounded up so a fractional scale never asks for too few pixels: 20 points at 1.25 gives 25
    // device pixels, which fullColour raises to 32 and the painter shrinks back into the 20-point
    // rect.
    painter.drawPixmap(rect(), fullColour(icon_, static_cast<int>(std::ceil(width() * devicePixelRatioF()))));
}

QPixmap FileIcon::fullColour(const QIcon& icon, int devicePixels) {
    const int side = std::max(32, devicePixels);
    return icon.pixmap(QSize(side, side), 1.0);
}

}  // namespace korvane
