#pragma once

// A real temporary folder tree for engine tests. Everything the tests build lives
// below one fresh folder that is removed, links unfollowed and permissions restored,
// when the fixture goes away.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane::test {

class TempTree {
public:
    // Made under $KORVANE_TEST_TMP, else $TMPDIR, else /var/tmp (a real disk, unlike a
    // tmpfs /tmp, so allocation figures match what users see).
    TempTree();
    explicit TempTree(const std::string& parent);
    ~TempTree();
    TempTree(const TempTree&) = delete;
    TempTree& operator=(const TempTree&) = delete;

    const std::string& path() const { return root_; }
    // Absolute path of a relative one ("" is the root).
    std::string operator/(std::string_view relative) const;

    // Each creates missing parent folders and returns the absolute path.
    std::string write(std::string_view relative, std::string_view content = {});
    std::string writeSize(std::string_view relative, std::int64_t bytes, char fill = 'x');
    std::string sparse(std::string_view relative, std::int64_t length);
    std::string mkdir(std::string_view relative);
    std::string symlink(std::string_view target, std::string_view relative);
    std::string hardlink(std::string_view existing, std::string_view relative);
    void chmod(std::string_view relative, unsigned mode);
    // Sets modification and access times to `seconds` since 1970.
    void touch(std::string_view relative, std::int64_t seconds);

private:
    std::string root_;
};

// Reads a whole file; empty when it cannot be read.
std::string readFile(const std::string& path);
bool exists(const std::string& path);  // without following a final link

// Removes a tree without following links, making folders writable first.
void removeTree(const std::string& path);

}  // namespace korvane::test
