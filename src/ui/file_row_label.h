#pragma once

// One row of a file list: the file's icon (28), its title over its detail (callout,
// secondary), each on one line with an ellipsis in the middle, the size when known, and
// a small button that shows the item in the file manager. Object names: "icon", "title",
// "detail", "size", "reveal". Given the path's bytes, the reveal button shows that very
// file, whatever its name's encoding.

#include <QString>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>

namespace korvane {

class TextLabel;

class FileRowLabel : public QWidget {
    Q_OBJECT
public:
    FileRowLabel(const QString& path, const QString& title, const QString& detail,
                 std::optional<std::int64_t> bytes = std::nullopt, bool isFolder = false, QWidget* parent = nullptr);
    FileRowLabel(const std::string& path, const QString& title, const QString& detail,
                 std::optional<std::int64_t> bytes = std::nullopt, bool isFolder = false, QWidget* parent = nullptr);

    const QString& path() const { return path_; }
    bool isFolder() const { return isFolder_; }

private:
    QString path_;
    std::string file_;
    bool isFolder_;
};

}  // namespace korvane
