#include <gtest/gtest.h>

#include <QApplication>
#include <QBitmap>
#include <QDir>
#include <QFileInfo>
#include <QImage>
#include <QPainter>
#include <QRegion>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iostream>
#include <string>
#include <utility>
#include <vector>

#include "ui/appearance.h"
#include "ui/clean_icon.h"
#include "ui/icons.h"
#include "ui/symbol_icon_shapes.h"

namespace korvane::test {

namespace {

// Whether any pixel of the picture can be seen.
bool hasVisiblePixels(const QPixmap& pixmap) {
    const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qAlpha(image.pixel(x, y)) > 0) return true;
        }
    }
    return false;
}

}  // namespace

TEST(Icons, EverySymbolGivesAVisibleIcon) {
    ASSERT_GT(Icons::table().size(), 100u);
    for (const Icons::Entry& entry : Icons::table()) {
        const QIcon icon = Icons::icon(QString::fromLatin1(entry.symbol));
        EXPECT_FALSE(icon.isNull()) << entry.symbol << " -> " << entry.iconName;
        for (const int size : {13, 16, 40}) {
            EXPECT_TRUE(hasVisiblePixels(Icons::pixmap(QString::fromLatin1(entry.symbol), size, Qt::black)))
                << entry.symbol << " at " << size;
        }
    }
}

TEST(Icons, TableIsSortedAndUnique) {
    const auto table = Icons::table();
    for (std::size_t i = 1; i < table.size(); ++i) {
        EXPECT_LT(std::strcmp(table[i - 1].symbol, table[i].symbol), 0) << table[i].symbol;
    }
}

TEST(Icons, LookupAndUnknownSymbols) {
    EXPECT_EQ(Icons::iconName(QStringLiteral("trash")), QStringLiteral("user-trash"));
    EXPECT_EQ(Icons::iconName(QStringLiteral("folder")), QStringLiteral("folder"));
    EXPECT_EQ(Icons::iconName(QStringLiteral("no.such.symbol")), QStringLiteral("image-missing"));
    EXPECT_EQ(Icons::iconName(QString()), QStringLiteral("image-missing"));
    // Never an empty picture, even for a symbol outside the table.
    EXPECT_FALSE(Icons::icon(QStringLiteral("no.such.symbol")).isNull());
}

TEST(Icons, RecolouredToTheTint) {
    const QImage image = Icons::pixmap(QStringLiteral("trash"), 16, QColor(0x16, 0x6B, 0x37))
                             .toImage()
                             .convertToFormat(QImage::Format_ARGB32);
    EXPECT_EQ(image.size(), QSize(16, 16));
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QRgb pixel = image.pixel(x, y);
            if (qAlpha(pixel) < 255) continue;
            EXPECT_EQ(QColor(pixel).rgb(), QColor(0x16, 0x6B, 0x37).rgb());
        }
    }
}

namespace {

// The icon theme of a desktop, set for one test and put back afterwards.
class IconTheme {
public:
    IconTheme(const QString& theme, const QStringList& searchPaths, const QString& fallback)
        : theme_(QIcon::themeName()), searchPaths_(QIcon::themeSearchPaths()), fallback_(QIcon::fallbackThemeName()) {
        QIcon::setThemeSearchPaths(searchPaths);
        QIcon::setFallbackThemeName(fallback);
        QIcon::setThemeName(theme);
    }
    ~IconTheme() {
        QIcon::setThemeSearchPaths(searchPaths_);
        QIcon::setFallbackThemeName(fallback_);
        QIcon::setThemeName(theme_);
    }

private:
    QString theme_;
    QStringList searchPaths_;
    QString fallback_;
};

// What a symbol must look like to take the colour of the text beside it: something
// visible, every clearly visible pixel in the tint, and an outline or a glyph rather than
// a silhouette filling its box (a full-colour page, disc or square recoloured).
std::string symbolFault(const QImage& image, const QColor& tint) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            const QColor pixel = image.pixelColor(x, y);
            if (pixel.alpha() >= 64 &&
                (std::abs(pixel.red() - tint.red()) > 8 || std::abs(pixel.green() - tint.green()) > 8 ||
                 std::abs(pixel.blue() - tint.blue()) > 8)) {
                return "a pixel not in the tint";
            }
        }
    }
    // The shape as Qt's own mask of the half-opaque pixels outlines it.
    const QRegion shape(QBitmap::fromImage(image.createAlphaMask(Qt::ThresholdAlphaDither)));
    if (shape.isEmpty()) return "nothing visible";
    const QRect box = shape.boundingRect();
    int covered = 0;
    for (const QRect& part : shape) covered += part.width() * part.height();
    const bool large = box.width() * 2 >= image.width() && box.height() * 2 >= image.height();
    if (large && covered * 100 > box.width() * box.height() * 90) {
        return "a filled box (" + std::to_string(covered * 100 / (box.width() * box.height())) + "% of " +
               std::to_string(box.width()) + "x" + std::to_string(box.height()) + ")";
    }
    return {};
}

QStringList searchPathsWith(const QString& theme) {
    Icons::useFallbackTheme();
    QStringList found;
    for (const QString& path : QIcon::themeSearchPaths()) {
        if (QFileInfo::exists(path + QLatin1Char('/') + theme + QStringLiteral("/index.theme"))) found << path;
    }
    return found;
}

}  // namespace

// GNOME's Adwaita keeps full-colour pictures under the plain names ("system-shutdown",
// "edit-delete", "folder") that recoloured into blots: Quit a black square, the Trash
// card's symbol a disc. Under Adwaita, Breeze, a desktop that names bare hicolor, and a
// machine with hicolor alone, every symbol is a one-colour outline at the sizes the
// interface uses.
TEST(Icons, EverySymbolIsAnOutlineUnderEachIconTheme) {
    Icons::useFallbackTheme();
    const QStringList everywhere = QIcon::themeSearchPaths();
    QTemporaryDir hicolorAlone;
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/usr/share/icons/hicolor"), hicolorAlone.filePath(QStringLiteral("hicolor"))));
    const struct {
        const char* what;
        QString theme;
        QStringList searchPaths;
        QString fallback;
    } desktops[] = {
        {"Adwaita", QStringLiteral("Adwaita"), everywhere, QStringLiteral("breeze")},
        {"Breeze", QStringLiteral("breeze"), everywhere, QStringLiteral("breeze")},
        {"a desktop that names hicolor", QStringLiteral("hicolor"), everywhere, QStringLiteral("breeze")},
        {"hicolor alone", QStringLiteral("hicolor"), {hicolorAlone.path()}, QStringLiteral("hicolor")},
    };
    const QColor tint(0x8A, 0x4B, 0x08);
    // The measure itself tells a blot from an outline.
    QImage blot(16, 16, QImage::Format_ARGB32);
    blot.fill(Qt::transparent);
    QImage ring = blot;
    {
        QPainter painter(&blot);
        painter.fillRect(2, 2, 12, 12, tint);
    }
    {
        QPainter painter(&ring);
        painter.setPen(QPen(tint, 2));
        painter.drawRect(3, 3, 10, 10);
    }
    ASSERT_EQ(symbolFault(blot, tint), "a filled box (100% of 12x12)");
    ASSERT_EQ(symbolFault(ring, tint), "");
    for (const auto& desktop : desktops) {
        SCOPED_TRACE(desktop.what);
        if (desktop.theme != QLatin1String("hicolor") && searchPathsWith(desktop.theme).isEmpty()) {
            std::cout << desktop.what << " is not installed here; install adwaita-icon-theme to check it\n";
            continue;
        }
        const IconTheme using_(desktop.theme, desktop.searchPaths, desktop.fallback);
        for (const Icons::Entry& entry : Icons::table()) {
            for (const qreal ratio : {1.0, 2.0}) {
                for (const int size : {12, 16, 18, 22, 40}) {
                    const QImage image = Icons::pixmap(QString::fromLatin1(entry.symbol), size, tint, ratio)
                                             .toImage()
                                             .convertToFormat(QImage::Format_ARGB32);
                    const std::string fault = symbolFault(image, tint);
                    EXPECT_EQ(fault, "") << entry.symbol << " (" << entry.iconName << ") at " << size << " x" << ratio;
                }
            }
        }
    }
}

// Where a theme has a one-colour drawing it is the theme's (the symbol follows the
// desktop); only with no such drawing anywhere does the kit's stand-in appear, the same
// picture for every symbol.
TEST(Icons, TheKitsStandInOnlyWhereNoThemeHasASymbol) {
    Icons::useFallbackTheme();
    const QColor tint(Qt::black);
    const auto picture = [&](const char* symbol) {
        return Icons::pixmap(QString::fromLatin1(symbol), 16, tint).toImage().convertToFormat(QImage::Format_ARGB32);
    };
    QTemporaryDir hicolorAlone;
    ASSERT_TRUE(
        QFile::link(QStringLiteral("/usr/share/icons/hicolor"), hicolorAlone.filePath(QStringLiteral("hicolor"))));
    QImage standIn;
    {
        const IconTheme alone(QStringLiteral("hicolor"), {hicolorAlone.path()}, QStringLiteral("hicolor"));
        standIn = picture("power");
        EXPECT_EQ(picture("folder"), standIn);
        EXPECT_EQ(picture("trash.fill"), standIn);
        EXPECT_NE(picture("exclamationmark.triangle.fill"), standIn) << "the kit draws its status marks itself";
    }
    for (const char* theme : {"breeze", "Adwaita"}) {
        if (searchPathsWith(QString::fromLatin1(theme)).isEmpty()) continue;
        const IconTheme desktop(QString::fromLatin1(theme), QIcon::themeSearchPaths(), QStringLiteral("breeze"));
        for (const char* symbol : {"power", "folder", "trash.fill", "doc", "internaldrive"}) {
            EXPECT_NE(picture(symbol), standIn) << theme << " " << symbol;
        }
    }
}

// Small symbols sit in lines of text from 7 pixels up (the chevron of a fold or a path
// crumb, the doc of a file row). Themes keep fixed-size drawings at 16 and 22 pixels, some
// under one name only (a "-symbolic" alias), and a lookup far below them, or a drawing
// that covers its whole box, must not leave a control with the stand-in. On a plain
// window manager no theme is named at all; a desktop may name bare hicolor, Breeze or
// GNOME's Adwaita: every symbol of the table at every size is then a real picture.
TEST(Icons, EverySymbolIsDrawnAtEverySmallSizeWhateverTheTheme) {
    Icons::useFallbackTheme();
    const QStringList everywhere = QIcon::themeSearchPaths();
    const struct {
        const char* what;
        QString theme;
    } desktops[] = {
        {"no theme named", QString()},
        {"a desktop that names hicolor", QStringLiteral("hicolor")},
        {"Breeze", QStringLiteral("breeze")},
        {"Adwaita", QStringLiteral("Adwaita")},
    };
    const QColor tint(0x20, 0x30, 0x40);
    int drawn = 0;
    std::vector<std::string> standIns;
    for (const auto& desktop : desktops) {
        if (!desktop.theme.isEmpty() && desktop.theme != QLatin1String("hicolor") &&
            searchPathsWith(desktop.theme).isEmpty()) {
            std::cout << desktop.what << " is not installed here; skipped\n";
            continue;
        }
        const IconTheme using_(desktop.theme, everywhere, QStringLiteral("breeze"));
        for (const Icons::Entry& entry : Icons::table()) {
            for (int size = 7; size <= 22; ++size) {
                const QImage image = Icons::pixmap(QString::fromLatin1(entry.symbol), size, tint)
                                         .toImage()
                                         .convertToFormat(QImage::Format_ARGB32);
                const QImage standIn = SymbolShapes::drawStandIn(size, tint).convertToFormat(QImage::Format_ARGB32);
                ++drawn;
                if (image == standIn) {
                    standIns.push_back(std::string(desktop.what) + ": " + entry.symbol + " (" + entry.iconName +
                                       ") at " + std::to_string(size));
                    continue;
                }
                EXPECT_EQ(image.size(), QSize(size, size)) << desktop.what << " " << entry.symbol << " at " << size;
                EXPECT_TRUE(hasVisiblePixels(QPixmap::fromImage(image)))
                    << desktop.what << " " << entry.symbol << " at " << size;
            }
        }
    }
    ASSERT_GT(drawn, 0);
    std::string listed;
    for (const std::string& line : standIns) listed += "\n  " + line;
    EXPECT_TRUE(standIns.empty()) << standIns.size() << " of " << drawn << " pictures are the stand-in:" << listed;
}

// Widgets ask for their symbols on every repaint, in each colour they use: the theme's
// picture is chosen and read from disk once, not again for every colour. A theme whose
// picture is gone from disk after the first use still gives its shape in another colour,
// not the stand-in.
TEST(Icons, AThemePictureIsReadOncePerSize) {
    QTemporaryDir themes;
    const QDir root(themes.path());
    ASSERT_TRUE(root.mkpath(QStringLiteral("Plain")));
    ASSERT_TRUE(root.mkpath(QStringLiteral("breeze/actions/16")));
    const auto write = [](const QString& path, const QByteArray& text) {
        QFile file(path);
        return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
    };
    ASSERT_TRUE(write(root.filePath(QStringLiteral("Plain/index.theme")), "[Icon Theme]\nName=Plain\nDirectories=\n"));
    ASSERT_TRUE(write(root.filePath(QStringLiteral("breeze/index.theme")),
                      "[Icon Theme]\nName=Breeze\nDirectories=actions/16\n\n[actions/16]\nSize=16\nType=Fixed\n"));
    // A ring: one colour, open, so it is taken as it is.
    const QString picture = root.filePath(QStringLiteral("breeze/actions/16/code-context.svg"));
    ASSERT_TRUE(write(picture,
                      "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"16\" height=\"16\">"
                      "<circle cx=\"8\" cy=\"8\" r=\"6\" fill=\"none\" stroke=\"#000\" stroke-width=\"2\"/>"
                      "</svg>"));
    ASSERT_EQ(Icons::iconName(QStringLiteral("bird.fill")), QStringLiteral("code-context"));
    const auto alphaOf = [](const QColor& tint) {
        const QImage image =
            Icons::pixmap(QStringLiteral("bird.fill"), 16, tint).toImage().convertToFormat(QImage::Format_ARGB32);
        return image.convertToFormat(QImage::Format_Alpha8);
    };
    Icons::useFallbackTheme();
    // Only Breeze's own folder holds the picture: the desktop's theme and Qt's fallback
    // have none.
    const IconTheme plain(QStringLiteral("Plain"), {themes.path()}, QStringLiteral("Plain"));
    const QImage first = alphaOf(Qt::black);
    QImage standIn;
    {
        const IconTheme bare(QStringLiteral("Plain"), {themes.path() + QStringLiteral("/none")},
                             QStringLiteral("Plain"));
        standIn = alphaOf(Qt::black);
    }
    ASSERT_NE(first, standIn) << "the theme's ring, not the stand-in";
    ASSERT_TRUE(QFile::remove(picture));
    EXPECT_EQ(alphaOf(Qt::red), first);
    EXPECT_EQ(alphaOf(QColor(0x20, 0x60, 0xA0)), first);
}

// The category badges name their symbols too; each must be in the table.
TEST(Icons, CategoryBadgeSymbolsAreInTheTable) {
    for (const char* id : {"npm",        "uv",        "homebrew", "playwright", "browsers",  "xcode",     "gradle",
                           "go",         "cargo",     "pub",      "terraform",  "composer",  "linters",   "aimodels",
                           "appupdates", "appcaches", "projects", "worktrees",  "downloads", "docker",    "iosupdates",
                           "mail",       "meetings",  "office",   "userlogs",   "adobe",     "lightroom", "design",
                           "finalcut",   "resolve",   "audio",    "steam",      "epic",      "other"}) {
        const QString symbol = CleanIcon::style(QString::fromLatin1(id)).symbol;
        EXPECT_NE(Icons::iconName(symbol), QStringLiteral("image-missing")) << id << " " << symbol.toStdString();
    }
}

// Theme pictures carry the theme's own near-black; on a dark window they all but vanish.
// A symbol on a button or an action takes the text colour of the appearance instead, and
// the disabled text colour when disabled, and follows a switch.
TEST(Icons, ButtonSymbolsTakeTheTextColourOfTheAppearance) {
    const struct {
        const char* appearance;
        QIcon::Mode mode;
        QPalette::ColorGroup group;
    } cases[] = {{"light", QIcon::Normal, QPalette::Active},
                 {"dark", QIcon::Normal, QPalette::Active},
                 {"dark", QIcon::Disabled, QPalette::Disabled},
                 {"light", QIcon::Disabled, QPalette::Disabled}};
    const QIcon icon = Icons::icon(QStringLiteral("arrow.clockwise"));
    for (const auto& c : cases) {
        Appearance::apply(QString::fromLatin1(c.appearance));
        QApplication::processEvents();
        const QColor text = Appearance::palette(QLatin1String(c.appearance) == QLatin1String("dark"))
                                .color(c.group, QPalette::WindowText);
        const QImage image = icon.pixmap(QSize(16, 16), 1.0, c.mode).toImage().convertToFormat(QImage::Format_ARGB32);
        // Edges are blended, so every clearly visible pixel is compared, within rounding.
        int visible = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor pixel = image.pixelColor(x, y);
                if (pixel.alpha() < 128) continue;
                ++visible;
                EXPECT_NEAR(pixel.red(), text.red(), 3) << c.appearance << " mode " << c.mode;
                EXPECT_NEAR(pixel.green(), text.green(), 3) << c.appearance << " mode " << c.mode;
                EXPECT_NEAR(pixel.blue(), text.blue(), 3) << c.appearance << " mode " << c.mode;
            }
        }
        EXPECT_GT(visible, 10) << c.appearance;
    }
    Appearance::apply(QStringLiteral("light"));
}

// "xmark.circle.fill" is a clear mark: a filled disc with a cross cut out of it, at every
// size, whatever the theme draws for the name it maps to.
TEST(Icons, ClearMarkIsAFilledDiscWithACross) {
    const struct {
        double x, y;
        bool filled;
        const char* where;
    } points[] = {{0.5, 0.5, false, "centre of the cross"},   {0.62, 0.62, false, "an arm of the cross"},
                  {0.38, 0.62, false, "the other arm"},       {0.5, 0.8, true, "disc below the cross"},
                  {0.2, 0.5, true, "disc left of the cross"}, {0.8, 0.5, true, "disc right of the cross"},
                  {0.5, 0.2, true, "disc above the cross"},   {0.02, 0.02, false, "corner outside the disc"},
                  {0.97, 0.97, false, "other corner"}};
    for (const int size : {12, 14, 16, 28, 40}) {
        const QImage image = Icons::pixmap(QStringLiteral("xmark.circle.fill"), size, Qt::black)
                                 .toImage()
                                 .convertToFormat(QImage::Format_ARGB32);
        ASSERT_EQ(image.size(), QSize(size, size));
        for (const auto& point : points) {
            const int alpha = qAlpha(image.pixel(static_cast<int>(point.x * size), static_cast<int>(point.y * size)));
            if (point.filled) {
                EXPECT_GT(alpha, 200) << point.where << " at " << size;
            } else {
                EXPECT_LT(alpha, 64) << point.where << " at " << size;
            }
        }
    }
}

// The status marks beside a line of text are used at 10 to 12 pixels, on 1x and 2x
// screens. Theme pictures turned them into boxes there (a page with "!" for the warning
// triangle, a speech bubble for the information ring, a recoloured full-colour picture at
// 20 device pixels): each must keep its outline, with the mark inside it still cut out
// or drawn apart from the outline.
TEST(Icons, StatusMarksKeepTheirShapesAtSmallSizes) {
    enum Outline { triangle, round };
    const struct {
        const char* symbol;
        Outline outline;
        bool holed;  // a mark cut out of a filled shape, or drawn inside a ring
    } marks[] = {{"exclamationmark.triangle.fill", triangle, true},
                 {"exclamationmark.triangle", triangle, true},
                 {"info.circle", round, true},
                 {"checkmark.circle.fill", round, true},
                 {"checkmark.circle", round, true},
                 {"exclamationmark.octagon.fill", round, true},
                 {"xmark.circle.fill", round, true}};
    for (const auto& mark : marks) {
        for (const qreal ratio : {1.0, 2.0}) {
            for (const int size : {10, 11, 12, 16, 22}) {
                const QPixmap pixmap = Icons::pixmap(QString::fromLatin1(mark.symbol), size, Qt::black, ratio);
                const QImage image = pixmap.toImage().convertToFormat(QImage::Format_ARGB32);
                const std::string where = std::string(mark.symbol) + " at " + std::to_string(size) + " x" +
                                          std::to_string(static_cast<int>(ratio));
                const int side = qRound(size * ratio);
                ASSERT_EQ(image.size(), QSize(side, side)) << where;
                const auto solid = [&](int x, int y) { return qAlpha(image.pixel(x, y)) >= 128; };
                // The visible rows and, per row, the first and last visible column.
                int top = -1;
                int bottom = -1;
                std::vector<std::pair<int, int>> spans(side, {-1, -1});
                for (int y = 0; y < side; ++y) {
                    for (int x = 0; x < side; ++x) {
                        if (!solid(x, y)) continue;
                        if (spans[y].first < 0) spans[y].first = x;
                        spans[y].second = x;
                    }
                    if (spans[y].first < 0) continue;
                    if (top < 0) top = y;
                    bottom = y;
                }
                ASSERT_GE(top, 0) << where;
                ASSERT_GE(bottom - top + 1, side * 3 / 4) << where << ": too flat";
                const auto width = [&](int y) { return spans[y].second - spans[y].first + 1; };
                int widest = 0;
                for (int y = top; y <= bottom; ++y) widest = std::max(widest, width(y));
                if (mark.outline == triangle) {
                    // An apex over a base, not the straight sides of a box.
                    EXPECT_LE(width(top) * 3, widest) << where << ": no apex";
                    EXPECT_GE(width(bottom) + side / 6, widest) << where << ": no base";
                } else {
                    // Round (or cut) corners, not the square ones of a box or a bubble.
                    int left = side;
                    int right = 0;
                    for (int y = top; y <= bottom; ++y) {
                        if (spans[y].first < 0) continue;
                        left = std::min(left, spans[y].first);
                        right = std::max(right, spans[y].second);
                    }
                    for (const auto& [x, y] : {std::pair{left, top}, std::pair{right, top}, std::pair{left, bottom},
                                               std::pair{right, bottom}}) {
                        EXPECT_FALSE(solid(x, y)) << where << ": square corner at " << x << "," << y;
                    }
                }
                // Some clear pixel lies between visible ones on its row: the mark is not
                // filled in with the shape.
                bool hole = false;
                for (int y = top; y <= bottom && !hole; ++y) {
                    for (int x = spans[y].first; x <= spans[y].second && !hole; ++x) {
                        if (qAlpha(image.pixel(x, y)) < 64) hole = true;
                    }
                }
                EXPECT_EQ(hole, mark.holed) << where << ": mark not apart from its shape";
            }
        }
    }
}

// A mark drawn by the kit is in the tint alone, and a translucent tint (a tertiary text
// colour) leaves the whole mark evenly translucent, its overlapping parts included.
TEST(Icons, DrawnMarksTakeTheTintAndItsTransparency) {
    for (const char* symbol : {"exclamationmark.triangle.fill", "info.circle", "checkmark.circle.fill", "lock.fill",
                               "exclamationmark.octagon.fill"}) {
        for (const int alpha : {255, 128}) {
            const QColor tint(0x16, 0x6B, 0x37, alpha);
            const QImage image = Icons::pixmap(QString::fromLatin1(symbol), 12, tint, 2.0)
                                     .toImage()
                                     .convertToFormat(QImage::Format_ARGB32);
            int strongest = 0;
            for (int y = 0; y < image.height(); ++y) {
                for (int x = 0; x < image.width(); ++x) {
                    const QColor pixel = image.pixelColor(x, y);
                    strongest = std::max(strongest, pixel.alpha());
                    if (pixel.alpha() < 64) continue;
                    EXPECT_NEAR(pixel.red(), tint.red(), 8) << symbol << " alpha " << alpha;
                    EXPECT_NEAR(pixel.green(), tint.green(), 8) << symbol << " alpha " << alpha;
                    EXPECT_NEAR(pixel.blue(), tint.blue(), 8) << symbol << " alpha " << alpha;
                }
            }
            EXPECT_NEAR(strongest, alpha, 2) << symbol;
        }
    }
}

}  // namespace korvane::test
