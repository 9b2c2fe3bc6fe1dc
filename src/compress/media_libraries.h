#pragma once

// Starts libvips and FFmpeg's libraries once per process, set up the way every encoder
// and reader here relies on: nothing printed to the terminal, libvips' loaders that wrap
// other programs' parsers (ImageMagick and the like) blocked, and no operation cache, so
// a file changed on disk is read afresh and nothing decoded outlives the work that
// needed it. Every entry point of this folder calls it first.

namespace korvane::MediaLibraries {

void start();

// Held by an encode while it runs. The HEVC encoder (x265, behind FFmpeg's HEVC export
// and libheif's HEIC pictures) keeps tables shared by all its encoders for the life of
// the process, which releaseAfterWork() frees only while no encode holds one of these.
class EncodeInUse {
public:
    EncodeInUse();
    ~EncodeInUse();
    EncodeInUse(const EncodeInUse&) = delete;
    EncodeInUse& operator=(const EncodeInUse&) = delete;
};

// Hands back libvips' buffers for the calling thread: the pools' threads are not libvips'
// own and stay a while after, in an app that lives all day. For small pieces of work that
// come many at once (thumbnails). Does nothing before start().
void releaseThreadBuffers();

// Hands back what the libraries keep after a piece of work: the thread's buffers as
// above, the HEVC encoder's tables when no encode runs, then the heap memory the work
// freed. A thread of ours calls it when a compression is done. Does nothing before start().
void releaseAfterWork();

}  // namespace korvane::MediaLibraries
