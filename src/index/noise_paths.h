#pragma once

// Places that hold tool, dependency, package and hidden data: the old-file search always
// leaves them out and the duplicate finder does unless asked. Only the folders above an
// item are tested, never its own name.

#include <string_view>

namespace korvane::NoisePaths {

bool isNoise(std::string_view path);

}  // namespace korvane::NoisePaths
