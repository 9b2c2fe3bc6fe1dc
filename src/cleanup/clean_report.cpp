/*
 * Builds the one-line clean result from the measured size, the mode and optional free-space
 * readings. It chooses among a Trash message, a shared-storage warning and a plain freed message.
 */
#include "cleanup/clean_report.h"

#include "cleanup/byte_format.h"
#include "cleanup/byte_sum.h"

namespace korvane::CleanReport {

std::string message(std::int64_t measured, CleanMode mode, std::optional<std::int64_t> freeBefore,
                    std::optional<std::int64_t> freeAfter) {
    const std::string size = ByteFormat::longText(measured);
    if (mode == CleanMode::moveToTrash)
        return "Moved " + size + " to the Trash. That space comes back when you empty the Trash.";
    // The warning needs both readings and at least 500'000'000 measured bytes, and fires when the
    // rise is under half: measured 1 GB with a 300 MB rise warns, a 600 MB rise does not. A
    // negative rise shows as 0.
    if (freeBefore && freeAfter && measured >= 500'000'000) {
        const std::int64_t rise = subtractBytes(*freeAfter, *freeBefore);
        if (rise < (measured >> 1))
            return "Removed " + size + " of files, but free space only rose by " +
                   ByteFormat::longText(rise < 0 ? 0 : rise) + ": " +
                   "some of them shared storage with copies elsewhere (reflinked copies or hard links), which still "
                   "use it.";
    }
    return "Freed " + size + ".";
}

}  // namespace korvane::CleanReport
