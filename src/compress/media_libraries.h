#pragma once

// Starts libvips and FFmpeg's libraries once per process, set up the way every encoder
// and reader here relies on: nothing printed to the terminal, libvips' loaders that wrap
// other programs' parsers (ImageMagick and the like) blocked, and no operation cache, so
// a file changed on disk is read afresh and nothing decoded outlives the work that
// needed it. Every entry point of this folder calls it first.

namespace korvane::MediaLibraries {

void start();

// Hands back what libvips keeps for the calling thread (its pixel buffers), then the
// heap memory the work freed. A thread of ours that used the libraries calls it when its
// piece of work is done: the pools' threads are not libvips' own and stay a while after,
// in an app that lives all day. Does nothing before start().
void releaseAfterWork();

}  // namespace korvane::MediaLibraries
