#pragma once

// A made-up home folder for the pictures, the same on every run: a temporary folder tree
// with documents, downloads, pictures, videos, a project with its build output and a few
// caches. The files are tiny; the sizes the pictures show are the made-up `bytes` of
// items(), so no run needs gigabytes of disk. Every file's times are 1 March 2024, noon.
// Areas whose pages need more (an index, a history) add it here, built from these items.

#include <QString>
#include <QTemporaryDir>

#include <cstdint>
#include <vector>

namespace korvane::shots {

class FixtureHome {
public:
    struct Item {
        QString relative;    // below the home folder
        std::int64_t bytes;  // the size pictures show
        bool isFolder;
    };

    // The one fixture of this run, made on first use and removed at exit.
    static FixtureHome& shared();

    const QString& path() const { return path_; }
    // The absolute path of a relative one.
    QString file(const QString& relative) const;
    // Every item of the tree, folders before what they hold.
    const std::vector<Item>& items() const { return items_; }
    // The made-up size of an item; 0 when it is not one.
    std::int64_t bytes(const QString& relative) const;
    // Sets every file's times back to 1 March 2024, noon (reading a file, as a duplicate
    // search does, moves its access time to now).
    void resetTimes() const;

private:
    FixtureHome();

    QTemporaryDir folder_;
    QString path_;
    std::vector<Item> items_;
};

}  // namespace korvane::shots
