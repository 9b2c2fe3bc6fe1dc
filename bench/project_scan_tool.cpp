// Lists the project build folders below the given roots, one per line, as the
// catalog's "projects" row would offer them; for timing the scan side by side with
// `find` over the same markers and depth (see make_projects_tree.sh).
//
// Usage: korvane-project-scan [--depth N] ROOT...

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "cleanup/project_scanner.h"

int main(int argc, char** argv) {
    int depth = 6;
    std::vector<std::string> roots;
    for (int i = 1; i < argc; ++i) {
        std::string argument = argv[i];
        if (argument == "--depth" && i + 1 < argc) {
            depth = std::atoi(argv[++i]);
        } else {
            roots.push_back(argument);
        }
    }
    if (roots.empty()) {
        std::fputs("Usage: korvane-project-scan [--depth N] ROOT...\n", stderr);
        return 2;
    }
    for (const auto& artifact : korvane::ProjectScanner::artifacts(roots, depth)) {
        std::printf("%s\n", artifact.url.c_str());
    }
    return 0;
}
