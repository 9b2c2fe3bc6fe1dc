#include "platform/url.h"

namespace korvane {
namespace {

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

bool isSchemeCharacter(char c, bool first) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    if (first) return letter;
    return letter || (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
}

// A query with a malformed escape cannot be split into items; the link keeps its host.
std::optional<std::vector<Url::QueryItem>> splitQuery(std::string_view query) {
    std::vector<Url::QueryItem> items;
    std::size_t start = 0;
    while (start <= query.size()) {
        const auto amp = query.find('&', start);
        const std::string_view item = query.substr(start, amp == std::string_view::npos ? query.npos : amp - start);
        const auto equals = item.find('=');
        Url::QueryItem parsed;
        auto name = percentDecode(item.substr(0, equals));
        if (!name) return std::nullopt;
        parsed.name = std::move(*name);
        if (equals != std::string_view::npos) {
            auto value = percentDecode(item.substr(equals + 1));
            if (!value) return std::nullopt;
            parsed.value = std::move(*value);
        }
        items.push_back(std::move(parsed));
        if (amp == std::string_view::npos) break;
        start = amp + 1;
    }
    return items;
}

}  // namespace

std::optional<std::string> percentDecode(std::string_view text) {
    std::string decoded;
    decoded.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            decoded += text[i];
            continue;
        }
        if (i + 2 >= text.size()) return std::nullopt;
        const int high = hexValue(text[i + 1]);
        const int low = hexValue(text[i + 2]);
        if (high < 0 || low < 0) return std::nullopt;
        decoded += static_cast<char>(high * 16 + low);
        i += 2;
    }
    return decoded;
}

std::optional<Url> Url::parse(std::string_view text) {
    const auto colon = text.find(':');
    if (colon == std::string_view::npos || colon == 0) return std::nullopt;
    for (std::size_t i = 0; i < colon; ++i) {
        if (!isSchemeCharacter(text[i], i == 0)) return std::nullopt;
    }
    Url url;
    url.scheme = std::string(text.substr(0, colon));
    std::string_view rest = text.substr(colon + 1);

    if (const auto hash = rest.find('#'); hash != std::string_view::npos) rest = rest.substr(0, hash);
    std::string_view query;
    bool hasQuery = false;
    if (const auto question = rest.find('?'); question != std::string_view::npos) {
        query = rest.substr(question + 1);
        hasQuery = true;
        rest = rest.substr(0, question);
    }
    if (rest.substr(0, 2) == "//") {
        std::string_view authority = rest.substr(2);
        if (const auto slash = authority.find('/'); slash != std::string_view::npos)
            authority = authority.substr(0, slash);
        if (const auto at = authority.rfind('@'); at != std::string_view::npos) authority = authority.substr(at + 1);
        if (!authority.empty() && authority.front() != '[') {
            if (const auto portColon = authority.rfind(':'); portColon != std::string_view::npos) {
                authority = authority.substr(0, portColon);
            }
        }
        auto host = percentDecode(authority);
        if (!host) return std::nullopt;
        if (!host->empty()) url.host = std::move(*host);
    }
    if (hasQuery && !query.empty()) url.queryItems = splitQuery(query).value_or(std::vector<QueryItem>{});
    return url;
}

std::optional<std::string> Url::queryValue(std::string_view name) const {
    for (const auto& item : queryItems) {
        if (item.name == name) return item.value;
    }
    return std::nullopt;
}

}  // namespace korvane
