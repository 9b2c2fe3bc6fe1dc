/*
 * Creates the made-up home once per process inside a QTemporaryDir: the item list, a file or
 * folder on disk for each item with a few bytes from textFor, and one real PNG. The item bytes,
 * not the disk contents, are the sizes other code shows. resetTimes puts every file's modification
 * and access times back to the fixture moment; it runs at the end of construction and whenever a
 * caller needs the times restored.
 */
#include "fixture_home.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QTimeZone>

namespace korvane::shots {

namespace {

constexpr std::int64_t MB = 1'000'000;
constexpr std::int64_t GB = 1'000'000'000;

// Text a text preview can show; copies of one file get the same bytes, so the duplicate
// finder sees them as one content.
QByteArray textFor(const QString& relative) {
    // "contains" catches both the Videos and the Downloads copy, and both IMG_2041 files, so each
    // pair gets equal bytes.
    if (relative.contains(QLatin1String("Family reunion"))) return QByteArray(8192, 'v');
    if (relative.contains(QLatin1String("IMG_2041"))) return QByteArray(6144, 'j');
    // README.md and package.json get fixed text a preview can render.
    if (relative.endsWith(QLatin1String(".md"))) {
        return "# Webshop\n\nA small shop front.\n\n    npm install\n    npm run build\n";
    }
    if (relative.endsWith(QLatin1String(".json"))) return "{\n  \"name\": \"webshop\",\n  \"version\": \"1.4.0\"\n}\n";
    // Every other file its own bytes, so only the intended copies have one content.
    return relative.toUtf8();
}

}  // namespace

FixtureHome& FixtureHome::shared() {
    static FixtureHome home;
    return home;
}

// The home is an "alex" folder inside the temporary folder; folder_ is declared first, so it
// exists when path_ is built from it.
FixtureHome::FixtureHome() : folder_(QDir::tempPath() + QStringLiteral("/korvane-shots-home-XXXXXX")) {
    path_ = folder_.path() + QStringLiteral("/alex");
    // A folder item carries the total shown for that folder and a file item its own size.
    // ".local/share/Trash/files" has no parent items; mkpath creates the missing folders.
    items_ = {
        {QStringLiteral("Documents"), 2 * GB + 140 * MB, true},
        {QStringLiteral("Documents/Annual report 2023.pdf"), 18'400'000, false},
        {QStringLiteral("Documents/Budget.xlsx"), 412'000, false},
        {QStringLiteral("Documents/Scans of the old family photo albums from grandmother's attic, "
                        "second box, sorted by year.zip"),
         1 * GB + 320 * MB, false},
        {QStringLiteral("Downloads"), 7 * GB + 610 * MB, true},
        {QStringLiteral("Downloads/ubuntu-24.04-desktop-amd64.iso"), 5 * GB + 780 * MB, false},
        {QStringLiteral("Downloads/zoom_amd64.deb"), 182 * MB, false},
        {QStringLiteral("Downloads/invoice-0412.pdf"), 96'000, false},
        {QStringLiteral("Pictures"), 12 * GB + 300 * MB, true},
        {QStringLiteral("Pictures/Holiday 2023/IMG_2041.jpg"), 6'200'000, false},
        {QStringLiteral("Pictures/Holiday 2023/IMG_2042.png"), 4'800'000, false},
        {QStringLiteral("Videos"), 31 * GB, true},
        {QStringLiteral("Videos/Family reunion.mp4"), 4 * GB + 200 * MB, false},
        {QStringLiteral("Downloads/Family reunion.mp4"), 4 * GB + 200 * MB, false},
        {QStringLiteral("Pictures/Holiday 2023/IMG_2041 (1).jpg"), 6'200'000, false},
        {QStringLiteral("Music"), 8 * GB + 900 * MB, true},
        {QStringLiteral("Music/Live at the Harbour.flac"), 310 * MB, false},
        {QStringLiteral("Projects"), 3 * GB + 70 * MB, true},
        {QStringLiteral("Projects/webshop/README.md"), 2'100, false},
        {QStringLiteral("Projects/webshop/package.json"), 1'300, false},
        {QStringLiteral("Projects/webshop/node_modules"), 912 * MB, true},
        {QStringLiteral("Projects/webshop/dist"), 48 * MB, true},
        {QStringLiteral(".cache"), 6 * GB + 450 * MB, true},
        {QStringLiteral(".cache/npm"), 1 * GB + 240 * MB, true},
        {QStringLiteral(".cache/pip"), 688 * MB, true},
        {QStringLiteral(".local/share/Trash/files"), 2 * GB + 10 * MB, true},
    };
    QDir().mkpath(path_);
    for (const Item& item : items_) {
        const QString absolute = file(item.relative);
        if (item.isFolder) {
            QDir().mkpath(absolute);
            continue;
        }
        // Creates folders that are not items themselves, such as "Pictures/Holiday 2023".
        QDir().mkpath(QFileInfo(absolute).absolutePath());
        QFile out(absolute);
        // A file that cannot be opened is left unwritten and construction goes on.
        if (out.open(QIODevice::WriteOnly)) out.write(textFor(item.relative));
    }
    // A real picture, so an image preview has something to show.
    QImage picture(320, 200, QImage::Format_RGB32);
    for (int y = 0; y < picture.height(); ++y) {
        // A gradient: red runs from 40 to 146 across the 320 columns, green from 110 to 176 down
        // the 200 rows, blue stays 190.
        for (int x = 0; x < picture.width(); ++x) picture.setPixel(x, y, qRgb(40 + x / 3, 110 + y / 3, 190));
    }
    // Replaces the text bytes textFor wrote for this file; the format follows the ".png" suffix.
    picture.save(file(QStringLiteral("Pictures/Holiday 2023/IMG_2042.png")));
    resetTimes();
}

void FixtureHome::resetTimes() const {
    // The same moment as Unix time 1,709,294,400, the date fixture_explorer gives to the index.
    const QDateTime stamp(QDate(2024, 3, 1), QTime(12, 0), QTimeZone::utc());
    for (const Item& item : items_) {
        if (item.isFolder) continue;
        QFile out(file(item.relative));
        // Opened read-write, which does not truncate; a file that cannot be opened keeps its
        // current times.
        if (!out.open(QIODevice::ReadWrite)) continue;
        out.setFileTime(stamp, QFileDevice::FileModificationTime);
        out.setFileTime(stamp, QFileDevice::FileAccessTime);
    }
}

QString FixtureHome::file(const QString& relative) const {
    // An empty relative path gives the home folder itself.
    return relative.isEmpty() ? path_ : path_ + QLatin1Char('/') + relative;
}

// A linear scan for an exact match: "Videos/" or an absolute path gives 0.
std::int64_t FixtureHome::bytes(const QString& relative) const {
    for (const Item& item : items_) {
        if (item.relative == relative) return item.bytes;
    }
    return 0;
}

}  // namespace korvane::shots
