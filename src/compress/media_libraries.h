#pragma once

// Starts libvips and FFmpeg's libraries once per process, set up the way every encoder
// and reader here relies on: nothing printed to the terminal, libvips' loaders that wrap
// other programs' parsers (ImageMagick and the like) blocked, and no operation cache, so
// a file changed on disk is read afresh. Every entry point of this folder calls it first.

namespace korvane::MediaLibraries {

void start();

}  // namespace korvane::MediaLibraries
