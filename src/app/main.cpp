// Entry point of the korvane executable. The face (command line, launch-at-login
// switch, tray app) is decided from the arguments before any GUI object exists.

#include <cstdio>

int main() {
    std::fputs("Usage: korvane report | caches | clean <id> [--yes] | plan [GB] | find <words> | help\n", stdout);
    return 0;
}
