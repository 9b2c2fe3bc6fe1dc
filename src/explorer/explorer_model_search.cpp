// Find: the page's fields become one query, searched in the background; only the newest
// search's hits are shown.

#include "explorer/explorer_model.h"
#include "explorer/explorer_model_tasks.h"

namespace korvane {

namespace {

// Strips only spaces and tabs from both ends, leaving newlines and other whitespace in place. Text
// that is all blanks gives an empty string, because the two loops meet.
QString trimmedSpacesAndTabs(const QString& text) {
    qsizetype start = 0;
    qsizetype end = text.size();
    auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    while (start < end && blank(text[start])) ++start;
    while (end > start && blank(text[end - 1])) --end;
    return text.mid(start, end - start);
}

}  // namespace

void ExplorerModel::search(Done done) {
    // Bumping the generation here makes any search still running drop its hits when it returns.
    // Clearing the query therefore also clears a pending result.
    auto endSearches = [this, done] {
        ++searchGeneration_;
        setIsSearching(false);
        setResults({});
        if (done) done();
    };
    if (!index_) {
        endSearches();
        return;
    }
    FindQuery query;
    query.text = trimmedSpacesAndTabs(query_).toStdString();
    query.kind = findKind_;
    query.minSize = findMinSize_;
    query.modifiedWithinDays = findWithinDays_;
    if (findInMapFolder_ && !mapPath_.empty()) query.scope = mapPath_.back();
    query.limit = searchLimit;
    // A query with no text, no kind, no positive minimum size and no age limit counts as no
    // search: the results are cleared instead of listing everything.
    if (query.text.empty() && !query.kind && query.minSize <= 0 && !query.modifiedWithinDays) {
        endSearches();
        return;
    }
    // Each search takes a new generation number, which its continuation captures to compare later.
    const std::int64_t generation = ++searchGeneration_;
    setIsSearching(true);
    inBackground([index = index_, query, moment = now()] { return index->search(query, moment); },
                 [this, generation, done](std::vector<FolderSize> hits) {
                     // Only the newest search publishes its hits. An older one still calls done,
                     // so its caller is not left waiting.
                     if (generation == searchGeneration_) {
                         setResults(std::move(hits));
                         setIsSearching(false);
                     }
                     if (done) done();
                 });
}

}  // namespace korvane
