/*
 * Only 1 and -1 take the singular, so 0 gives "0 files". A named plural replaces the added "s".
 */
#include "cleanup/counted.h"

namespace korvane {

std::string countedNoun(std::int64_t count, std::string_view singular, std::string_view plural) {
    if (count == 1 || count == -1) return std::string(singular);
    if (!plural.empty()) return std::string(plural);
    return std::string(singular) + "s";
}

std::string counted(std::int64_t count, std::string_view singular, std::string_view plural) {
    return std::to_string(count) + " " + countedNoun(count, singular, plural);
}

}  // namespace korvane
