/*
 * Splits what the user typed into Find words: each space-separated piece starting with "ext:" in
 * any ASCII case adds a lowercase extension without outer periods, and every other piece joins the
 * free-text needle; matchesFolders reads that split together with the filters.
 */
#include "index/find_query.h"

#include "platform/utf8_text.h"

namespace korvane {

FindQuery::Parsed FindQuery::parsed() const {
    Parsed result;
    // Only the space character separates words; tabs and line breaks belong to them.
    std::size_t start = 0;
    // Using <= takes the last piece too; when no space is left, end becomes text.size() and start
    // moves past it, ending the loop.
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const std::string_view piece = std::string_view(text).substr(start, end - start);
        start = end + 1;
        if (piece.empty()) continue;
        if (asciiLowercased(piece.substr(0, std::min<std::size_t>(4, piece.size()))) == "ext:") {
            std::string extension = lowercased(piece.substr(4));
            // Periods are trimmed at both ends: "ext:.TAR.GZ." gives "tar.gz"; "ext:" or "ext:..."
            // inserts an empty extension.
            const std::size_t first = extension.find_first_not_of('.');
            extension = first == std::string::npos ? std::string{} : extension.substr(first);
            extension.erase(extension.find_last_not_of('.') + 1);
            result.extensions.insert(std::move(extension));
        } else {
            // Runs of spaces yield empty pieces that are skipped, so "a  b" becomes the needle "a
            // b".
            if (!result.needle.empty()) result.needle += ' ';
            result.needle += piece;
        }
    }
    return result;
}

bool FindQuery::matchesFolders() const {
    const Parsed words = parsed();
    // Any ext: word, even an empty one, keeps folders out.
    return !words.needle.empty() && words.extensions.empty() && !kind && minSize == 0 && !modifiedWithinDays;
}

}  // namespace korvane
