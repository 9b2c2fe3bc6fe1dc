/*
 * Maps each resize choice to its menu text and back, to the compressor's resize, and to the
 * largest side of a GIF frame.
 */
#include "compress/resize_choice.h"

#include <algorithm>

namespace korvane {

std::string_view rawValue(ResizeChoice choice) {
    switch (choice) {
        case ResizeChoice::original:
            return "Original size";
        case ResizeChoice::p4K:
            return "4K";
        case ResizeChoice::p1080:
            return "1080p";
        case ResizeChoice::p720:
            return "720p";
        case ResizeChoice::half:
            return "50%";
        case ResizeChoice::quarter:
            return "25%";
        case ResizeChoice::custom:
            // The text ends in a single ellipsis character, and `resizeChoiceFromRawValue` must
            // match it exactly.
            return "Longest side\u2026";
    }
    // Reached only for a value outside the enum; the empty text matches no choice.
    return "";
}

std::optional<ResizeChoice> resizeChoiceFromRawValue(std::string_view text) {
    // Goes through all seven choices in order and returns the first one whose text is equal;
    // unknown text gives none.
    for (ResizeChoice choice : allResizeChoices) {
        if (rawValue(choice) == text) return choice;
    }
    return std::nullopt;
}

ImageCompressor::Resize resize(ResizeChoice choice, int edge) {
    using Resize = ImageCompressor::Resize;
    switch (choice) {
        case ResizeChoice::original:
            return Resize::original();
        case ResizeChoice::p4K:
            return Resize::p4K();
        case ResizeChoice::p1080:
            return Resize::p1080();
        case ResizeChoice::p720:
            return Resize::p720();
        case ResizeChoice::half:
            return Resize::percent(50);
        case ResizeChoice::quarter:
            return Resize::percent(25);
        case ResizeChoice::custom:
            return Resize::edge(edge);
    }
    // A value outside the enum keeps the original size.
    return Resize::original();
}

int gifMaxWidth(ResizeChoice choice, int customEdge) {
    switch (choice) {
        case ResizeChoice::original:
            return 480;
        case ResizeChoice::p4K:
        case ResizeChoice::p1080:
        case ResizeChoice::p720:
            return 1280;
        case ResizeChoice::half:
            return 640;
        case ResizeChoice::quarter:
            return 320;
        case ResizeChoice::custom:
            // A custom edge of 2000 gives 1280, and 800 stays 800; zero or negative edges pass
            // through unchanged.
            return std::min(customEdge, 1280);
    }
    // A value outside the enum gets the original-size width.
    return 480;
}

}  // namespace korvane
