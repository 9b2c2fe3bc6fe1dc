#include "ui/icons.h"

#include <QCache>
#include <QFileInfo>
#include <QHash>
#include <QIcon>
#include <QPainter>
#include <QRect>
#include <QStandardPaths>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <vector>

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
    {"gamecontroller", "input-gaming", "input-gamepad"},
    {"gamecontroller.fill", "input-gaming", "input-gamepad"},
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
    {"trash", "user-trash"},
    {"trash.circle", "user-trash-symbolic"},
    {"trash.fill", "user-trash"},
    {"trash.slash", "edit-delete-remove"},
    {"video.fill", "camera-video-symbolic"},
    {"wand.and.stars", "tools-wizard"},
    {"waveform.path.ecg", "office-chart-line"},
    {"wrench.and.screwdriver", "tools"},
    {"xmark", "edit-delete-remove"},
    {"xmark.circle.fill", "window-close"},
};

constexpr const char* unknownSymbol = "image-missing";
constexpr const char* fallbackTheme = "breeze";

// What a picture's pixels say about it as a symbol, read in one pass.
struct Looks {
    // Some pixel is at least half opaque.
    bool visible = false;
    // Drawn in colours (gradients, a light glyph on a coloured ground) rather than as a
    // one-colour symbol: a fair share of its solid pixels stray from the colour of the
    // first one.
    bool manyColoured = false;
    // Once every visible pixel takes one colour, a blot: a large shape whose box is nearly
    // all covered (a full-colour page, disc or square turned into its silhouette). A thin
    // bar covers its own small box and is still a symbol.
    bool filledBox = false;
    // The box of the pixels that are at least half opaque; empty when none is.
    QRect ink;
};

Looks looksOf(const QImage& image) {
    std::optional<QRgb> first;
    int solid = 0;
    int astray = 0;
    int left = image.width();
    int right = -1;
    int top = image.height();
    int bottom = -1;
    int covered = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const int alpha = qAlpha(line[x]);
            if (alpha < 128) continue;
            ++covered;
            left = std::min(left, x);
            right = std::max(right, x);
            top = std::min(top, y);
            bottom = std::max(bottom, y);
            if (alpha < 192) continue;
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
    Looks looks;
    if (right < 0) return looks;
    looks.visible = true;
    looks.ink = QRect(QPoint(left, top), QPoint(right, bottom));
    looks.manyColoured = solid > 0 && astray * 5 > solid;
    const int width = right - left + 1;
    const int height = bottom - top + 1;
    looks.filledBox = width * 2 >= image.width() && height * 2 >= image.height() && covered * 5 > width * height * 4;
    return looks;
}

// The fallback theme's own picture of `name`, whatever theme is current: a theme that
// draws `name` in colours hides Breeze's symbol behind it, and with no theme named at all
// Qt looks up nothing. Breeze keeps its symbols in <context>/<size> folders, the small
// one-colour sizes first, and a few pictures (an application's) only at 48 pixels; found
// once per name.
QIcon fallbackThemeIcon(const QString& name) {
    static QHash<QString, QString> found;
    const QStringList roots = QIcon::themeSearchPaths();
    const QString key = name + QLatin1Char('\n') + roots.join(QLatin1Char('\n'));
    const auto known = found.constFind(key);
    QString path;
    if (known != found.constEnd()) {
        path = *known;
    } else {
        static const char* const contexts[] = {"actions",     "status",    "places",     "devices",
                                               "apps",        "mimetypes", "categories", "emblems",
                                               "preferences", "emotes",    "animations"};
        static const char* const sizes[] = {"16", "22", "symbolic", "24", "32", "12", "48", "64"};
        for (const QString& root : roots) {
            const QString theme = root + QLatin1Char('/') + QLatin1String(fallbackTheme);
            if (!QFileInfo(theme).isDir()) continue;
            for (const char* context : contexts) {
                for (const char* size : sizes) {
                    const QString candidate = theme + QLatin1Char('/') + QLatin1String(context) + QLatin1Char('/') +
                                              QLatin1String(size) + QLatin1Char('/') + name + QStringLiteral(".svg");
                    if (QFileInfo::exists(candidate)) {
                        path = candidate;
                        break;
                    }
                }
                if (!path.isEmpty()) break;
            }
            if (!path.isEmpty()) break;
        }
        found.insert(key, path);
    }
    return path.isEmpty() ? QIcon() : QIcon(path);
}

const Entry* entryOf(const QString& symbol) {
    const QByteArray key = symbol.toUtf8();
    const auto* found = std::lower_bound(
        std::begin(entries), std::end(entries), key,
        [](const Entry& entry, const QByteArray& wanted) { return QByteArray(entry.symbol) < wanted; });
    return found != std::end(entries) && key == found->symbol ? found : nullptr;
}

// The pictures that may stand for a symbol, best first: the theme's one-colour variant
// (a "-symbolic" name), the name itself (and the same for the other name), then the
// fallback theme's own drawing.
std::vector<QIcon> candidates(const QString& symbol) {
    useFallbackTheme();
    QStringList names{iconName(symbol)};
    if (const Entry* entry = entryOf(symbol); entry && entry->otherName) names << QString::fromLatin1(entry->otherName);
    std::vector<QIcon> icons;
    const QLatin1String symbolic("-symbolic");
    for (const QString& name : names) {
        if (!name.endsWith(symbolic)) {
            if (QIcon icon = QIcon::fromTheme(name + symbolic); !icon.isNull()) icons.push_back(icon);
        }
        if (QIcon icon = QIcon::fromTheme(name); !icon.isNull()) icons.push_back(icon);
    }
    for (const QString& name : names) {
        const QString plain = name.endsWith(symbolic) ? name.chopped(symbolic.size()) : name;
        for (const QString& fallbackName : {name, plain}) {
            if (QIcon icon = fallbackThemeIcon(fallbackName); !icon.isNull()) {
                icons.push_back(icon);
                break;
            }
        }
    }
    return icons;
}

// How well a picture serves as a symbol, worst first: a coloured picture that fills its
// box turns into a blot; a solid one-colour shape reads, if heavily; a coloured picture
// of an open shape (a pin with a red stroke across it) keeps its outline in one colour;
// a one-colour outline is what a symbol is.
enum class Fit { none, heavy, recoloured, symbol };

struct Drawing {
    QPixmap picture;
    Fit fit = Fit::none;
    QRect ink;  // where its strokes lie
};

// A stroke drawn smaller than its picture was made for spreads over two pixels at half
// strength each: Breeze's 16-pixel chevron at 8 pixels, or its page at 7, is nothing but
// half-transparent pixels, a smudge that counts as no picture at all. Such a faint picture
// is made firm, its opacity raised until its strongest pixel is solid, which gives the
// stroke back as wide as the size allows. A picture with a solid pixel stays as it is.
QPixmap firmed(const QPixmap& picture) {
    QImage image = picture.toImage().convertToFormat(QImage::Format_ARGB32);
    int strongest = 0;
    for (int y = 0; y < image.height(); ++y) {
        const auto* line = reinterpret_cast<const QRgb*>(image.constScanLine(y));
        for (int x = 0; x < image.width(); ++x) strongest = std::max(strongest, qAlpha(line[x]));
    }
    if (strongest == 0 || strongest >= 128) return picture;
    for (int y = 0; y < image.height(); ++y) {
        auto* line = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = line[x];
            line[x] = qRgba(qRed(pixel), qGreen(pixel), qBlue(pixel), std::min(255, qAlpha(pixel) * 255 / strongest));
        }
    }
    QPixmap firm = QPixmap::fromImage(image);
    firm.setDevicePixelRatio(picture.devicePixelRatio());
    return firm;
}

Drawing measured(QPixmap picture) {
    Drawing drawing{std::move(picture), Fit::none, {}};
    if (drawing.picture.isNull()) return drawing;
    drawing.picture = firmed(drawing.picture);
    const Looks looks = looksOf(drawing.picture.toImage().convertToFormat(QImage::Format_ARGB32));
    drawing.ink = looks.ink;
    if (!looks.visible) return drawing;
    if (looks.filledBox) {
        drawing.fit = looks.manyColoured ? Fit::none : Fit::heavy;
    } else {
        drawing.fit = looks.manyColoured ? Fit::recoloured : Fit::symbol;
    }
    return drawing;
}

// The most of its box a symbol's strokes take, as the kit's symbols and Breeze's are
// drawn: 13 pixels of 16, the rest a margin around them. GNOME's Adwaita draws its
// symbols from edge to edge, which beside a label reads a size larger than every other
// symbol and runs into the text; such a drawing is made smaller to the kit's size.
constexpr double inkShare = 13.0 / 16.0;

// The icon's one-colour drawing `pixels` device pixels wide, and how well it fits. Themes
// draw their small sizes as one-colour symbols and their large sizes as full-colour
// pictures, so a large symbol takes the 22-pixel drawing, rendered (as a vector) at the
// size asked for. Some themes start their full-colour pictures below 22 device pixels
// (Breeze's status pictures from 20), which a small symbol on a 2x screen asks for: then
// the 16-pixel drawing is the one-colour symbol. It is asked for at least as large as the
// picture first, since scaling down keeps the edges finer than scaling up.
Drawing fullDrawing(const QIcon& icon, int pixels) {
    const int drawing = std::min(pixels, 22);
    Drawing best;
    const auto consider = [&](QPixmap picture) {
        picture.setDevicePixelRatio(1.0);
        Drawing candidate = measured(std::move(picture));
        if (candidate.fit > best.fit) best = std::move(candidate);
    };
    consider(icon.pixmap(QSize(drawing, drawing), static_cast<qreal>(pixels) / drawing));
    if (best.fit != Fit::symbol && drawing > 16) {
        for (const qreal ratio : {std::ceil(pixels / 16.0), 2.0, 1.0}) {
            consider(icon.pixmap(QSize(16, 16), ratio));
            if (best.fit == Fit::symbol) break;
        }
    }
    if (best.fit != Fit::none && best.picture.width() != pixels) {
        best = measured(best.picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    return best;
}

// The drawing at the kit's symbol size: one whose strokes take more of its box than the
// kit's share is drawn anew that much smaller (a vector drawing stays sharp) and centred
// in a box of the size asked for.
Drawing symbolDrawing(const QIcon& icon, int pixels) {
    Drawing full = fullDrawing(icon, pixels);
    const int widest = std::max(full.ink.width(), full.ink.height());
    const int allowed = static_cast<int>(std::lround(pixels * inkShare));
    if (full.fit == Fit::none || widest <= allowed) return full;
    const int smaller = std::max(1, pixels * allowed / widest);
    Drawing small = fullDrawing(icon, smaller);
    if (small.fit == Fit::none) return full;
    QPixmap boxed(pixels, pixels);
    boxed.fill(Qt::transparent);
    {
        QPainter painter(&boxed);
        painter.drawPixmap((pixels - small.picture.width()) / 2, (pixels - small.picture.height()) / 2, small.picture);
    }
    return measured(boxed);
}

// The best of the theme drawings that stand for a symbol `pixels` wide, drawn at that size.
Drawing bestDrawing(const std::vector<QIcon>& icons, int pixels) {
    Drawing best;
    for (const QIcon& candidate : icons) {
        Drawing drawing = symbolDrawing(candidate, pixels);
        if (drawing.fit > best.fit) best = std::move(drawing);
        if (best.fit == Fit::symbol) break;
    }
    return best;
}

// The largest size a drawing is taken from to be made smaller: the large fixed drawing
// themes keep for their symbols, or twice the size asked for.
int largestSource(int pixels) {
    return std::max(22, pixels * 2);
}

// The theme drawing that stands for a symbol `pixels` wide, before tinting; null when no
// theme has one that fits. Choosing renders and reads several candidates, and widgets ask
// on every repaint in every colour, so each choice is kept for the icon themes in use.
QPixmap themeDrawing(const QString& symbol, int pixels) {
    useFallbackTheme();
    static QCache<QString, QPixmap> chosen(4096);  // in KiB of pixels
    const QString key = symbol + QLatin1Char('\n') + QString::number(pixels) + QLatin1Char('\n') + QIcon::themeName() +
                        QLatin1Char('\n') + QIcon::fallbackThemeName() + QLatin1Char('\n') +
                        QIcon::themeSearchPaths().join(QLatin1Char('\n'));
    if (const QPixmap* known = chosen.object(key)) return *known;
    const std::vector<QIcon> icons = candidates(symbol);
    Drawing best = bestDrawing(icons, pixels);
    // Below the sizes a theme draws for, a picture may come out as a blot (a full-colour
    // application picture shrunk to a few pixels) or fade away; the nearest larger size
    // that gives a symbol is drawn and made smaller, so the symbol is still a picture of
    // it rather than the stand-in.
    for (int larger = pixels + 1; best.fit == Fit::none && !icons.empty() && larger <= largestSource(pixels);
         ++larger) {
        const Drawing source = bestDrawing(icons, larger);
        if (source.fit == Fit::none) continue;
        best = measured(source.picture.scaled(pixels, pixels, Qt::KeepAspectRatio, Qt::SmoothTransformation));
    }
    if (best.fit == Fit::none) best.picture = QPixmap();
    chosen.insert(key, new QPixmap(best.picture), 1 + pixels * pixels * 4 / 1024);
    return best.picture;
}

}  // namespace

std::span<const Entry> table() {
    return entries;
}

QString iconName(const QString& symbol) {
    const Entry* entry = entryOf(symbol);
    return QString::fromLatin1(entry ? entry->iconName : unknownSymbol);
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
    QIcon::setFallbackThemeName(QLatin1String(fallbackTheme));
    // Offscreen, and on desktops that name no theme, Qt reports none or bare hicolor,
    // which holds almost no action icons.
    const QString theme = QIcon::themeName();
    if (theme.isEmpty() || theme == QLatin1String("hicolor")) QIcon::setThemeName(QLatin1String(fallbackTheme));
}

QIcon icon(const QString& symbol) {
    return QIcon(new SymbolIconEngine(symbol));
}

QPixmap pixmap(const QString& symbol, int size, const QColor& tint, qreal devicePixelRatio) {
    const int pixels = std::max(1, qRound(size * devicePixelRatio));
    QImage drawn = SymbolShapes::draw(symbol, pixels, tint);
    if (drawn.isNull()) {
        const QPixmap chosen = themeDrawing(symbol, pixels);
        if (!chosen.isNull()) {
            QPixmap image = tinted(chosen, tint);
            image.setDevicePixelRatio(devicePixelRatio);
            return image;
        }
        // No theme here has a one-colour picture of it (a desktop with hicolor alone, or
        // one whose themes only draw it in colours): the kit's own stand-in.
        drawn = SymbolShapes::drawStandIn(pixels, tint);
    }
    QPixmap picture = QPixmap::fromImage(drawn);
    picture.setDevicePixelRatio(devicePixelRatio);
    return picture;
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
