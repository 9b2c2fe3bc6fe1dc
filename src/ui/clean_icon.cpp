/*
 * Looks up a category id in a static table of symbol names and hue indices, and paints that id as
 * a badge. style() scans the table row by row and stops at the first listed id equal to the given
 * one, or falls back to a drive symbol. paintEvent() looks the style up again on each paint. It
 * fills a rounded square with the hue and centres the symbol pixmap on it in the hue's readable
 * text colour.
 */
#include "ui/clean_icon.h"

#include <QPainter>
#include <QPainterPath>

#include <cmath>

#include "ui/colors.h"
#include "ui/icons.h"
#include "ui/type_scale.h"

namespace korvane {

namespace {

// One table row: the symbol name handed to Icons::pixmap, a hue index for Colors::hue, and the ids
// that share both.
struct Row {
    const char* symbol;
    int hue;
    std::initializer_list<const char*> ids;
};

const std::initializer_list<Row>& rows() {
    static const std::initializer_list<Row> table = {
        {"shippingbox.fill", 4, {"npm", "yarn", "pnpm", "yarnberry", "bun", "deno", "jstools", "expo"}},
        {"cube.fill", 0, {"uv", "pip", "conda", "poetry"}},
        {"mug.fill", 5, {"homebrew"}},
        {"theatermasks.fill", 7, {"playwright", "cypress"}},
        {"globe", 0, {"browsers"}},
        {"hammer.fill", 1, {"xcode", "xcodepreviews", "simulators", "swiftpm", "cocoapods", "carthage"}},
        {"cup.and.saucer.fill", 8, {"gradle", "maven", "kotlin", "android", "jetbrains"}},
        {"chevron.left.forwardslash.chevron.right", 9, {"go", "gomod"}},
        {"gearshape.2.fill", 10, {"cargo"}},
        {"bird.fill", 9, {"pub"}},
        {"cloud.fill", 2, {"terraform"}},
        {"archivebox.fill", 3, {"composer", "bundler", "nuget"}},
        {"bolt.fill", 6, {"compilercache", "linters"}},
        {"brain.head.profile", 2, {"aimodels"}},
        {"arrow.down.app.fill", 0, {"appupdates"}},
        {"app.badge.fill", 11, {"appcaches"}},
        {"folder.fill", 0, {"projects"}},
        {"arrow.triangle.branch", 1, {"worktrees"}},
        {"arrow.down.circle.fill", 7, {"downloads"}},
        {"shippingbox.circle.fill", 0, {"docker"}},
        {"iphone.gen3", 11, {"iosupdates"}},
        {"envelope.fill", 0, {"mail"}},
        {"video.fill", 7, {"meetings"}},
        {"doc.text.fill", 5, {"office"}},
        {"list.bullet.rectangle.fill", 11, {"userlogs"}},
        {"film.stack.fill", 4, {"adobe"}},
        {"camera.aperture", 9, {"lightroom"}},
        {"paintpalette.fill", 2, {"design"}},
        {"film.fill", 1, {"finalcut"}},
        {"slider.horizontal.3", 5, {"resolve"}},
        {"music.note", 3, {"audio"}},
        {"gamecontroller.fill", 1, {"steam"}},
        {"gamecontroller", 11, {"epic"}},
    };
    return table;
}

}  // namespace

QColor CleanIconStyle::colour() const {
    return Colors::hue(hue);
}

// Compares the whole string, with case: "npm" gives shippingbox.fill on hue 4, while "NPM" or "npm
// " matches no row and falls through to the default.
CleanIconStyle CleanIcon::style(const QString& id) {
    for (const Row& row : rows()) {
        for (const char* candidate : row.ids) {
            if (id == QLatin1String(candidate)) return {QString::fromLatin1(row.symbol), row.hue};
        }
    }
    return {QStringLiteral("internaldrive.fill"), 11};
}

CleanIcon::CleanIcon(const QString& id, double size, QWidget* parent)
    : QWidget(parent), id_(id), size_(TypeScale::atLeastPixels(size)) {
    // Rounded up so a fractional side fits: a side of 26.4 makes a 27-pixel square, with the badge
    // drawn 26.4 wide from its top-left corner.
    const int side = static_cast<int>(std::ceil(size_));
    setFixedSize(side, side);
    setAccessibleName(id);
}

void CleanIcon::paintEvent(QPaintEvent*) {
    const CleanIconStyle look = style(id_);
    const QColor fill = look.colour();
    QPainter painter(this);
    painter.setRenderHint(QPainter::Antialiasing);
    QPainterPath square;
    square.addRoundedRect(QRectF(0, 0, size_, size_), cornerRadius(), cornerRadius());
    painter.fillPath(square, fill);
    // Half the side, rounded and never below one pixel: a side of 26 asks for a 13-pixel symbol.
    const int symbolPixels = std::max(1, static_cast<int>(std::lround(symbolSize())));
    const QPixmap symbol = Icons::pixmap(look.symbol, symbolPixels, Colors::readableText(fill), devicePixelRatioF());
    // The pixmap is rendered at the device pixel ratio, so its logical size, not its pixel size,
    // centres it: a side of 26 and a 13-point symbol put it at 6.5, 6.5.
    const QSizeF shown = symbol.deviceIndependentSize();
    painter.drawPixmap(QPointF((size_ - shown.width()) / 2, (size_ - shown.height()) / 2), symbol);
}

}  // namespace korvane
