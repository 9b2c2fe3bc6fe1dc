#include "ui/icons.h"

#include <QIcon>
#include <QPainter>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>

#include "ui/symbol_icon_engine.h"
#include "ui/symbol_icon_shapes.h"

namespace korvane::Icons {

namespace {

// Sorted by symbol, so a lookup is a binary search. The names are freedesktop icon names
// where the naming specification has one, else Breeze's own; the theme of the desktop
// answers first and Breeze fills in whatever it lacks.
constexpr Entry entries[] = {
    {"app.badge", "application-x-executable"},
    {"app.badge.fill", "application-x-executable"},
    {"archivebox.fill", "application-x-archive"},
    {"arrow.3.trianglepath", "view-refresh"},
    {"arrow.clockwise", "view-refresh"},
    {"arrow.clockwise.circle", "view-refresh"},
    {"arrow.down.app", "run-install"},
    {"arrow.down.app.fill", "run-install"},
    {"arrow.down.circle", "download"},
    {"arrow.down.circle.fill", "folder-download-symbolic"},
    {"arrow.down.right.and.arrow.up.left", "archive-insert"},
    {"arrow.down.right.circle.fill", "go-down"},
    {"arrow.right.circle.fill", "go-next"},
    {"arrow.triangle.branch", "vcs-branch"},
    {"arrow.up.forward.app", "document-open"},
    {"arrow.up.right.circle.fill", "go-up"},
    {"battery.100.bolt", "battery-100-charging"},
    {"battery.50", "battery-050"},
    {"battery.75", "battery-070"},
    {"bird.fill", "code-context"},
    {"bolt.fill", "quickopen"},
    {"brain.head.profile", "braindump"},
    {"calendar", "view-calendar"},
    {"camera.aperture", "camera-photo-symbolic"},
    {"chart.bar.doc.horizontal", "office-chart-bar"},
    {"chart.pie", "office-chart-pie"},
    {"checkmark.circle", "dialog-ok"},
    {"checkmark.circle.fill", "dialog-ok-apply"},
    {"checkmark.seal", "security-high"},
    {"checkmark.seal.fill", "security-high"},
    {"checkmark.shield.fill", "security-high"},
    {"checkmark.square.fill", "checkbox"},
    {"chevron.down", "go-down"},
    {"chevron.left", "go-previous"},
    {"chevron.left.forwardslash.chevron.right", "format-text-code"},
    {"chevron.right", "go-next"},
    {"chevron.up", "go-up"},
    {"circle.circle", "office-chart-ring"},
    {"circle.grid.cross", "office-chart-scatter"},
    {"clock", "clock"},
    {"clock.arrow.circlepath", "view-history"},
    {"clock.badge.checkmark", "chronometer"},
    {"cloud.fill", "folder-cloud"},
    {"cpu", "speedometer"},
    {"cube.fill", "package-x-generic"},
    {"cup.and.saucer.fill", "application-x-java"},
    {"doc", "text-x-generic"},
    {"doc.fill", "text-x-generic"},
    {"doc.on.doc", "edit-copy"},
    {"doc.text.fill", "x-office-document"},
    {"dock.rectangle", "user-desktop-symbolic"},
    {"envelope", "mail-message"},
    {"envelope.fill", "mail-message"},
    {"exclamationmark.lock.fill", "security-low"},
    {"exclamationmark.octagon.fill", "dialog-error-symbolic"},
    {"exclamationmark.shield.fill", "security-medium"},
    {"exclamationmark.triangle", "dialog-warning-symbolic"},
    {"exclamationmark.triangle.fill", "dialog-warning-symbolic"},
    {"eye", "view-visible"},
    {"film.fill", "video-x-generic"},
    {"film.stack.fill", "folder-videos-symbolic"},
    {"folder", "folder"},
    {"folder.badge.minus", "folder-trash"},
    {"folder.fill", "folder"},
    {"gamecontroller", "input-gaming"},
    {"gamecontroller.fill", "input-gaming"},
    {"gearshape", "configure"},
    {"gearshape.2", "run-build-configure"},
    {"gearshape.2.fill", "run-build-configure"},
    {"globe", "globe"},
    {"hammer", "run-build"},
    {"hammer.fill", "run-build"},
    {"house", "go-home"},
    {"house.fill", "go-home"},
    {"info.circle", "dialog-information"},
    {"internaldrive", "drive-harddisk-symbolic"},
    {"internaldrive.fill", "drive-harddisk-symbolic"},
    {"iphone", "phone-symbolic"},
    {"iphone.gen3", "phone-symbolic"},
    {"line.3.horizontal.decrease.circle", "view-filter"},
    {"list.bullet", "view-list-details"},
    {"list.bullet.rectangle.fill", "view-list-text"},
    {"lock.fill", "object-locked"},
    {"lock.open.fill", "object-unlocked"},
    {"macwindow", "window"},
    {"magnifyingglass", "edit-find"},
    {"memorychip", "dialog-memory"},
    {"minus.circle.fill", "list-remove"},
    {"minus.square.fill", "list-remove"},
    {"mug.fill", "kteatime"},
    {"music.note", "audio-x-generic"},
    {"network", "network-wired"},
    {"paintbrush.pointed.fill", "draw-brush"},
    {"paintpalette", "color-fill"},
    {"paintpalette.fill", "color-fill"},
    {"person.crop.circle", "user-identity"},
    {"photo.on.rectangle.angled", "insert-image-symbolic"},
    {"pin", "window-pin"},
    {"pin.slash", "window-unpin"},
    {"plus.circle.fill", "list-add"},
    {"point.3.connected.trianglepath.dotted", "distribute-graph-directed"},
    {"power", "system-shutdown"},
    {"shippingbox", "package-x-generic"},
    {"shippingbox.circle.fill", "package"},
    {"shippingbox.fill", "package-x-generic"},
    {"sidebar.trailing", "sidebar-expand-right"},
    {"slider.horizontal.3", "view-media-equalizer"},
    {"sparkles", "edit-clear-all"},
    {"square", "checkbox"},
    {"square.dashed", "select-rectangular"},
    {"square.grid.2x2", "view-grid"},
    {"square.grid.3x3.square", "view-list-icons"},
    {"textformat", "font"},
    {"theatermasks.fill", "debug-run"},
    {"trash", "edit-delete"},
    {"trash.circle", "user-trash-symbolic"},
    {"trash.fill", "edit-delete"},
    {"trash.slash", "edit-delete-remove"},
    {"video.fill", "camera-video-symbolic"},
    {"wand.and.stars", "tools-wizard"},
    {"waveform.path.ecg", "office-chart-line"},
    {"wrench.and.screwdriver", "tools"},
    {"xmark", "edit-delete-remove"},
    {"xmark.circle.fill", "window-close"},
};

constexpr const char* unknownSymbol = "image-missing";

// Whether a picture is drawn in colours (gradients, a light glyph on a coloured ground)
// rather than as a one-colour symbol: a fair share of its solid pixels stray from the
// colour of the first one.
bool manyColoured(const QImage& picture) {
    const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
    std::optional<QRgb> first;
    int solid = 0;
    int astray = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(line[x]) < 192) continue;
            ++solid;
            if (!first) {
                first = line[x];
                continue;
            }
            const int distance =
                std::max({std::abs(qRed(line[x]) - qRed(*first)), std::abs(qGreen(line[x]) - qGreen(*first)),
                          std::abs(qBlue(line[x]) - qBlue(*first))});
            if (distance > 24) ++astray;
        }
    }
    return solid > 0 && astray * 5 > solid;
}

QIcon themeIcon(const QString& symbol) {
    useFallbackTheme();
    return QIcon::fromTheme(iconName(symbol));
}

}  // namespace

std::span<const Entry> table() {
    return entries;
}

QString iconName(const QString& symbol) {
    const QByteArray key = symbol.toUtf8();
    const auto* found = std::lower_bound(
        std::begin(entries), std::end(entries), key,
        [](const Entry& entry, const QByteArray& wanted) { return QByteArray(entry.symbol) < wanted; });
    if (found != std::end(entries) && key == found->symbol) return QString::fromLatin1(found->iconName);
    return QString::fromLatin1(unknownSymbol);
}

void useFallbackTheme() {
    static bool done = false;
    if (done) return;
    done = true;
    // Platforms without a desktop theme plugin (offscreen, minimal) search only Qt's
    // resources; the themes live in the XDG data folders.
    QStringList searchPaths = QIcon::themeSearchPaths();
    for (const QString& folder : QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("icons"),
                                                           QStandardPaths::LocateDirectory)) {
        if (!searchPaths.contains(folder)) searchPaths.append(folder);
    }
    QIcon::setThemeSearchPaths(searchPaths);
    QIcon::setFallbackThemeName(QStringLiteral("breeze"));
    // Offscreen, and on desktops that name no theme, Qt reports none or bare hicolor,
    // which holds almost no action icons.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor")) QIcon::setThemeName(QStringLiteral("breeze"));
}

QIcon icon(const QString& symbol) {
    return QIcon(new SymbolIconEngine(symbol));
}

QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio) {
    const int pixels = std::max(1, qRound(size * devicePixelRatio));
    if (SymbolShapes::drawn(symbol)) {
        QPixmap drawn = QPixmap::fromImage(SymbolShapes::draw(symbol, pixels, tint));
        drawn.setDevicePixelRatio(devicePixelRatio);
        return drawn;
    }
    // Themes draw their small sizes as one-colour symbols and their large sizes as
    // full-colour pictures, which would recolour into a blot. Large symbols take the
    // 22-pixel drawing, rendered (as a vector) at the size asked for.
    const QIcon theme = themeIcon(symbol);
    const int drawing = std::min(pixels, 22);
    QPixmap image = theme.pixmap(QSize(drawing, drawing), static_cast<qreal>(pixels) / drawing);
    image.setDevicePixelRatio(1.0);
    if (image.isNull()) return image;
    // Some themes start their full-colour pictures below 22 device pixels (Breeze's status
    // pictures from 20), which a small symbol on a 2x screen asks for: the 16-pixel
    // drawing is the one-colour symbol. It is asked for at least as large as the picture
    // first, since scaling down keeps the edges finer than scaling up.
    if (drawing > 16 && manyColoured(image.toImage())) {
        for (const qreal ratio : {std::ceil(pixels / 16.0), 2.0, 1.0}) {
            const QPixmap symbolic = theme.pixmap(QSize(16, 16), ratio);
            if (symbolic.isNull() || manyColoured(symbolic.toImage())) continue;
            image = symbolic;
            image.setDevicePixelRatio(1.0);
            break;
        }
    }
    image = image.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation);
    image = tinted(image, tint);
    image.setDevicePixelRatio(devicePixelRatio);
    return image;
}

QPixmap tinted(const QPixmap& picture, const QColor& tint) {
    if (picture.isNull()) return picture;
    QPixmap image = picture;
    // Symbols are drawn in the colour of the text around them: keep the icon's shape,
    // replace its colours.
    QPainter painter(&image);
    painter.setCompositionMode(QPainter::CompositionMode_SourceIn);
    painter.fillRect(QRectF(QPointF(0, 0), image.deviceIndependentSize()), tint);
    painter.end();
    return image;
}

}  // namespace korvane::Icons
