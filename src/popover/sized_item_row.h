#pragma once

// One big folder or file of the Space tab: its icon, name (with a chevron when it can be
// opened), where it lives, a bar against the largest item of the list, its size, a button
// that shows it in the file manager and the shared file menu. A click anywhere on the row
// opens it when the list gave an action for that.

#include <QWidget>

#include <cstdint>
#include <functional>
#include <optional>

#include "index/folder_size.h"

namespace korvane {

class SizedItemRow : public QWidget {
    Q_OBJECT
public:
    SizedItemRow(const FolderSize& item, bool showsFullPath, std::optional<std::int64_t> largest,
                 std::function<void()> onOpen, const std::string& home, QWidget* parent = nullptr);

    // The bar's width out of `available` pixels: bytes / largest of it, at least 3; none
    // (absent) without a largest of at least 1.
    static std::optional<double> barWidth(std::int64_t bytes, std::optional<std::int64_t> largest, double available);

protected:
    void mouseReleaseEvent(QMouseEvent* event) override;

private:
    std::function<void()> onOpen_;
};

}  // namespace korvane
