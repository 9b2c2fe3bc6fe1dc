#pragma once

// Reads an entry's Icon= name and looks it up as a desktop does: in the hicolor theme,
// with the user's own icons folder first.

#include <QIcon>
#include <QImage>

#include <optional>
#include <regex>
#include <string>

namespace korvane::test {

// The Icon= value of a desktop entry's text; absent when it names none.
inline std::optional<std::string> iconOfEntry(const std::string& entry) {
    static const std::regex iconLine("\nIcon=([^\n]*)\n");
    std::smatch match;
    if (!std::regex_search(entry, match, iconLine)) return std::nullopt;
    return match[1].str();
}

// The icon `name` drawn at 64 x 64 from the hicolor theme, with `userIcons` (the user's
// $XDG_DATA_HOME/icons) looked in first; a null picture when the theme has no such icon.
inline QImage hicolorIcon(const std::string& name, const std::string& userIcons) {
    const QStringList savedPaths = QIcon::themeSearchPaths();
    const QString savedTheme = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(userIcons), QStringLiteral("/usr/share/icons")});
    QIcon::setThemeName(QStringLiteral("hicolor"));
    const QIcon icon = QIcon::fromTheme(QString::fromStdString(name));
    // A theme icon looks itself up again once the theme changes: drawn before that.
    const QImage picture = icon.isNull() ? QImage() : icon.pixmap(64, 64).toImage();
    QIcon::setThemeSearchPaths(savedPaths);
    QIcon::setThemeName(savedTheme);
    return picture;
}

// How many of the picture's pixels are mostly opaque.
inline int opaquePixels(const QImage& picture) {
    int opaque = 0;
    for (int y = 0; y < picture.height(); ++y) {
        for (int x = 0; x < picture.width(); ++x) opaque += qAlpha(picture.pixel(x, y)) > 128 ? 1 : 0;
    }
    return opaque;
}

}  // namespace korvane::test
