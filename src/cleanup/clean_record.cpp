/*
 * Converts CleanSource values to and from their stored texts; both directions read the same five
 * pairs.
 */
#include "cleanup/clean_record.h"

#include "cleanup/enum_text.h"

namespace korvane {

namespace {

// These texts are the stored form, so renaming one would stop values stored with the old text from
// reading back as that source.
constexpr EnumTexts<CleanSource, 5> storedTexts = {{{CleanSource::cleanup, "Cleanups"},
                                                    {CleanSource::uninstall, "App removals"},
                                                    {CleanSource::compression, "Compression"},
                                                    {CleanSource::autoClean, "Auto-clean"},
                                                    {CleanSource::scan, "Scans"}}};

}  // namespace

std::string_view rawValue(CleanSource source) {
    return textOf(storedTexts, source);
}

std::optional<CleanSource> cleanSourceFromRawValue(std::string_view text) {
    return valueOf(storedTexts, text);
}

}  // namespace korvane
