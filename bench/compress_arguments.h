#pragma once

// The command line of the compression bench tools: positional words and "--folder DIR".

#include <optional>
#include <string>
#include <vector>

struct CompressArguments {
    std::vector<std::string> words;
    std::optional<std::string> folder;

    CompressArguments(int argc, char** argv) {
        for (int i = 1; i < argc; ++i) {
            std::string argument = argv[i];
            if (argument == "--folder" && i + 1 < argc) {
                folder = argv[++i];
            } else {
                words.push_back(argument);
            }
        }
    }
};
