// Runs one cleaning operation on real folders so that it can be timed side by side with
// the outside tools that do the same job (see bench/clean_compare.sh):
//
//   korvane-clean empty FOLDER       empties the folder, keeping it   (peers: rm -rf, find -delete)
//   korvane-clean trash PATH...      moves the items to the Trash     (peer: trash-put)
//   korvane-clean trash-size         measures the Trash               (peer: du -s)
//   korvane-clean empty-trash        empties the Trash                (peer: trash-empty)
//
// The Trash is the one of $HOME / $XDG_DATA_HOME, so a script points them at a scratch home.

#include <cstdio>
#include <exception>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/trash.h"
#include "platform/safe_remove.h"

int main(int argc, char** argv) {
    using namespace korvane;
    if (argc < 2) {
        std::fputs("usage: korvane-clean empty FOLDER | trash PATH... | trash-size | empty-trash\n", stderr);
        return 2;
    }
    std::string_view command = argv[1];
    if (command == "empty" && argc == 3) {
        std::vector<std::string> errors = removeContents(argv[2]);
        for (const auto& error : errors) std::fprintf(stderr, "%s\n", error.c_str());
        return errors.empty() ? 0 : 1;
    }
    if (command == "trash") {
        int status = 0;
        for (int index = 2; index < argc; ++index) {
            try {
                TrashUndo::moveToTrash(argv[index]);
            } catch (const std::exception& failure) {
                std::fprintf(stderr, "%s\n", failure.what());
                status = 1;
            }
        }
        return status;
    }
    if (command == "trash-size") {
        auto bytes = TrashInfo::size();
        std::printf("%lld\n", static_cast<long long>(bytes.value_or(-1)));
        return bytes ? 0 : 1;
    }
    if (command == "empty-trash") {
        auto message = TrashInfo::empty();
        if (message) std::fprintf(stderr, "%s\n", message->c_str());
        return message ? 1 : 0;
    }
    std::fputs("unknown command\n", stderr);
    return 2;
}
