#pragma once

// A count with its noun, "1 file" or "3 files", so that no screen, message or command
// line ever says "1 files". Every count that stands before a noun goes through here.

#include <cstdint>
#include <string>
#include <string_view>

namespace korvane {

// The noun's plural is `singular` plus "s" unless named ("1 copy", "2 copies").
std::string counted(std::int64_t count, std::string_view singular, std::string_view plural = {});

// Only the noun, for texts that place the number themselves ("%1 item(s) selected").
std::string countedNoun(std::int64_t count, std::string_view singular, std::string_view plural = {});

}  // namespace korvane
