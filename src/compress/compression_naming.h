#pragma once

// The names compressed copies get: the source's name without its extension, then
// "-compressed", then the new extension ("IMG_1.heic" → "IMG_1-compressed.jpg"); when
// that is taken, "-compressed-2", "-compressed-3" and so on. The copy goes beside its
// source unless a folder was chosen.
//
// `outputURL` only proposes a name; `OutputFile::publish` is what claims one. Between
// the two another job or program may take the name, so publishing walks the same
// sequence and links the finished file under the first name nobody holds, refusing to
// replace anything.

#include <optional>
#include <string>

namespace korvane::CompressionNaming {

// The folder the copy goes to: the chosen one, else the source's own folder.
std::string outputFolder(const std::string& source, const std::optional<std::string>& folder);

// folder/base + "-compressed" (n = 1) or folder/base + "-compressed-n" (n ≥ 2), with the
// extension appended.
std::string candidate(const std::string& source, const std::string& fileExtension,
                      const std::optional<std::string>& folder, long long n);

// The first candidate at which nothing exists yet (no upper bound on n).
std::string outputURL(const std::string& source, const std::string& fileExtension,
                      const std::optional<std::string>& folder);

}  // namespace korvane::CompressionNaming
