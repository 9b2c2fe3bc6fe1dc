#pragma once

// One red flag about a startup item, as a plain sentence.

#include <string>

namespace korvane {

struct SecurityFinding {
    enum class Severity { info, warning };

    Severity severity = Severity::info;
    std::string message;

    bool operator==(const SecurityFinding&) const = default;
};

}  // namespace korvane
