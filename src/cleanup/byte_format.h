#pragma once

// Every size, memory amount and transfer rate that a screen, a notification, a history
// record or the command line shows goes through here, so the same quantity reads the
// same everywhere. The command line prints these texts, so they are fixed to the byte.
//
//   longText     the common size text: "0 bytes", "999 bytes", "12 KB", "1.5 MB", "3.27 GB"
//                (decimal units; KB whole, MB with up to one decimal, GB and above up to two,
//                an exact half rounded to the even digit)
//   shortText    narrow places: whole megabytes below 1 GB ("12 MB"), else whole gigabytes
//   memory       like longText in binary units (1 KB = 1024 bytes)
//   memoryShort  whole binary megabytes below 1 GiB, else whole binary gigabytes
//   rate         a per-second count with "K", "M" or "G" and no unit ("2.5M"); callers add theirs

#include <cstdint>
#include <string>

namespace korvane::ByteFormat {

std::string longText(std::int64_t bytes);
std::string shortText(std::int64_t bytes);
std::string memory(std::int64_t bytes);
std::string memoryShort(std::int64_t bytes);
std::string rate(std::int64_t perSecond);

}  // namespace korvane::ByteFormat
