#pragma once

// One simulated device that Xcode's simulator tool keeps.

#include <string>

namespace korvane {

struct SimulatorDevice {
    std::string udid;  // identifies the device
    std::string name;
    std::string runtime;  // a display label such as "iOS 17.2"
    bool isAvailable = true;
    std::string dataPath;  // the device's data folder as the tool reports it; may be empty

    bool operator==(const SimulatorDevice&) const = default;
};

}  // namespace korvane
