#pragma once

// One image as the docker command line lists it.

#include <cstdint>
#include <string>

namespace korvane {

struct DockerImage {
    std::string id;  // identifies the image
    std::string repository;
    std::string tag;
    std::int64_t bytes = 0;
    std::string created;  // docker's own relative text ("3 weeks ago"), shown as is

    // An untagged image: nothing refers to it by name.
    bool isDangling() const { return repository == "<none>"; }
    // Unique per row even when one image carries several tags.
    std::string rowID() const { return id + "|" + repository + ":" + tag; }

    bool operator==(const DockerImage&) const = default;
};

}  // namespace korvane
