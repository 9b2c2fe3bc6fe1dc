#pragma once

// The docker command line's images: listing them and removing them. docker is found
// through the user's login shell, where their PATH is set; a value that names an
// image reaches that shell as an environment variable, never inside the line.

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "cleanup/docker_image.h"
#include "cleanup/shell.h"

namespace korvane::DevTools {

// The images, largest first (equal sizes in docker's order); absent when docker is
// missing or fails.
std::optional<std::vector<DockerImage>> dockerImages(const ShellRunWithEnvironment& run = Shell::run);
std::vector<DockerImage> parseDockerImages(std::string_view output);

// How docker is told which image to remove: the id of an untagged image, else
// repository:tag.
std::string imageReference(const DockerImage& image);

// True when the reference reads as Docker's own grammar has it: an image id (hex digits,
// with or without "sha256:"), or a repository name with a tag.
bool isImageReference(std::string_view reference);

// "docker rmi" of the image's reference; a reference outside Docker's grammar is refused
// without running docker.
ShellResult removeImage(const DockerImage& image, const ShellRunWithEnvironment& run = Shell::run);
// Removes every untagged image ("docker image prune -f").
ShellResult pruneDanglingImages(const ShellRunWithEnvironment& run = Shell::run);

}  // namespace korvane::DevTools
