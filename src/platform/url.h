#pragma once

// The parts of a URL that app links ("korvane://clean?category=npm") are read from.
// Only what links need is split out: scheme, host and the query items, decoded.

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvane {

struct Url {
    struct QueryItem {
        std::string name;
        std::optional<std::string> value;  // absent when the item has no "="
    };

    std::string scheme;                 // as written (no case folding)
    std::optional<std::string> host;    // absent when there is no "//" authority or it names no host
    std::vector<QueryItem> queryItems;  // in query order, percent-decoded; "+" stays "+"

    // No value when the text is not a URL: no scheme, or a malformed percent escape in
    // the host. A query that cannot be split (a malformed escape) gives no query items.
    static std::optional<Url> parse(std::string_view text);

    // The value of the first item of that name; absent when there is none or it has no "=".
    std::optional<std::string> queryValue(std::string_view name) const;
};

// Decodes %XX escapes; no value when an escape is malformed.
std::optional<std::string> percentDecode(std::string_view text);

}  // namespace korvane
