#include <gtest/gtest.h>

#include <QImage>

#include <algorithm>
#include <cstring>

#include "ui/clean_icon.h"
#include "ui/icons.h"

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
    EXPECT_EQ(Icons::iconName(QStringLiteral("trash")), QStringLiteral("edit-delete"));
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

}  // namespace korvane::test
