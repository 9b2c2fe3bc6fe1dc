/*
 * Lists, validates and removes docker images through a shell runner the caller hands in.
 * dockerImages asks docker for one JSON object per line and passes that output to
 * parseDockerImages. removeImage derives the reference with imageReference and checks it with
 * isImageReference. It then hands the reference to the shell as an environment variable, never
 * inside the command text.
 */
#include "cleanup/docker_images.h"

#include <algorithm>
#include <regex>

#include <nlohmann/json.hpp>

#include "cleanup/tool_output.h"
#include "cleanup/tool_probes.h"

namespace korvane {

std::optional<std::vector<DockerImage>> DevTools::dockerImages(const ShellRunWithEnvironment& run) {
    ShellResult result = run("docker images --format '{{json .}}'", {}, Shell::probeLimit);
    // Any non-zero status, a missing docker included, yields no list at all rather than an empty
    // one.
    if (result.status != 0) return std::nullopt;
    return parseDockerImages(result.output);
}

std::vector<DockerImage> DevTools::parseDockerImages(std::string_view output) {
    using ToolOutput::textMember;
    std::vector<DockerImage> images;
    for (std::string_view line : ToolOutput::nonEmptyLines(output)) {
        // Parsing without exceptions: a line that is not JSON, is not an object, or has no ID is
        // skipped rather than failing the whole list.
        nlohmann::json object = nlohmann::json::parse(line, nullptr, false);
        if (!object.is_object()) continue;
        std::optional<std::string> id = textMember(object, "ID");
        if (!id) continue;
        DockerImage image;
        image.id = *id;
        image.repository = textMember(object, "Repository").value_or("<none>");
        image.tag = textMember(object, "Tag").value_or("<none>");
        image.bytes = DockerInfo::parseSize(textMember(object, "Size").value_or("")).value_or(0);
        image.created = textMember(object, "CreatedSince").value_or("");
        images.push_back(std::move(image));
    }
    std::stable_sort(images.begin(), images.end(),
                     [](const DockerImage& a, const DockerImage& b) { return a.bytes > b.bytes; });
    return images;
}

std::string DevTools::imageReference(const DockerImage& image) {
    return image.isDangling() ? image.id : image.repository + ":" + image.tag;
}

bool DevTools::isImageReference(std::string_view reference) {
    // Docker's reference grammar: an optional registry host with port, then path
    // components of lower-case letters and digits joined by ".", "_", "__" or dashes,
    // then the tag.
    static const std::regex id("(sha256:)?[0-9a-f]{12,64}");
    static const std::regex named(
        "(([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9])(\\.([a-zA-Z0-9]|[a-zA-Z0-9][a-zA-Z0-9-]*[a-zA-Z0-9]))*"
        "(:[0-9]+)?/)?"
        "[a-z0-9]+((\\.|_|__|-+)[a-z0-9]+)*(/[a-z0-9]+((\\.|_|__|-+)[a-z0-9]+)*)*"
        ":[A-Za-z0-9_][A-Za-z0-9_.-]{0,127}");
    // Texts over 4096 characters are refused before either regex runs.
    if (reference.size() > 4096) return false;
    const std::string text(reference);
    return std::regex_match(text, id) || std::regex_match(text, named);
}

ShellResult DevTools::removeImage(const DockerImage& image, const ShellRunWithEnvironment& run) {
    const std::string reference = imageReference(image);
    // Refused with status 1 and the reason as output, without starting docker.
    if (!isImageReference(reference)) return {1, "\"" + reference + "\" is not an image name Docker knows.", false};
    return run("docker rmi -- \"$KORVANE_DOCKER_IMAGE\"", {{"KORVANE_DOCKER_IMAGE", imageReference(image)}},
               Shell::toolLimit);
}

ShellResult DevTools::pruneDanglingImages(const ShellRunWithEnvironment& run) {
    return run("docker image prune -f", {}, Shell::toolLimit);
}

}  // namespace korvane
