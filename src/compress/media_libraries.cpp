#include "compress/media_libraries.h"

#include <dlfcn.h>
#include <vips/vips.h>

extern "C" {
#include <libavutil/log.h>
}

#if __has_include(<x265.h>)
#include <x265.h>
#define KORVANE_X265_API 1
#endif

#include <atomic>
#include <mutex>

#include "platform/environment_lock.h"
#include "platform/memory_relief.h"

namespace korvane::MediaLibraries {

namespace {

std::atomic<bool> started{false};

// libvips names its install folder in the environment (VIPSHOME) when it starts, unless the
// name is there already. Adding a variable may move the environment array and free the
// old one while another thread reads it through getenv(), as every library does with no
// lock of ours, so the name is set here, while the program is still one thread: before
// main. vips_init() then finds it and changes nothing. It is the folder libvips itself
// would have named, found the same way.
[[maybe_unused]] const bool installFolderNamed = [] { return vips_guess_prefix("korvane", "VIPSHOME") != nullptr; }();

std::mutex encodesLock;
int encodesRunning = 0;  // guarded by encodesLock

void ignoreMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

#define KORVANE_TEXT(x) #x
#define KORVANE_TEXT_OF(x) KORVANE_TEXT(x)

// The HEVC encoder keeps a table of costs for every quantiser it met, per bit depth, until
// the process ends: megabytes after one video. The next encode makes them again. It is
// reached through the process's own link to it (FFmpeg and libheif load it), so a
// machine without it has nothing to free.
void releaseEncoderTables() {
#ifdef KORVANE_X265_API
    using ApiGet = const x265_api* (*)(int);
    static const auto apiGet =
        reinterpret_cast<ApiGet>(::dlsym(RTLD_DEFAULT, "x265_api_get_" KORVANE_TEXT_OF(X265_BUILD)));
    if (apiGet) {
        for (const int depth : {8, 10, 12}) {
            if (const x265_api* api = apiGet(depth)) api->cleanup();
        }
        return;
    }
#endif
    using Cleanup = void (*)();
    static const auto cleanup = reinterpret_cast<Cleanup>(::dlsym(RTLD_DEFAULT, "x265_cleanup"));
    if (cleanup) cleanup();
}

}  // namespace

void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        {
            // Should a library of its own still change the environment, a program started on
            // another thread meanwhile does not walk a freed array.
            std::lock_guard guard(environmentLock());
            if (vips_init("korvane") != 0) return;
        }
        vips_block_untrusted_set(TRUE);
        // No operation is kept for reuse, by count, by memory or by open file.
        vips_cache_set_max(0);
        vips_cache_set_max_mem(0);
        vips_cache_set_max_files(0);
        g_log_set_handler("VIPS", static_cast<GLogLevelFlags>(G_LOG_LEVEL_WARNING | G_LOG_LEVEL_MESSAGE), ignoreMessage,
                          nullptr);
        started = true;
    });
}

EncodeInUse::EncodeInUse() {
    const std::lock_guard<std::mutex> hold(encodesLock);
    ++encodesRunning;
}

EncodeInUse::~EncodeInUse() {
    const std::lock_guard<std::mutex> hold(encodesLock);
    --encodesRunning;
}

void releaseThreadBuffers() {
    if (started) vips_thread_shutdown();
}

void releaseAfterWork() {
    if (!started) return;
    releaseThreadBuffers();
    {
        // Held throughout, so no encode starts while the tables go.
        const std::lock_guard<std::mutex> hold(encodesLock);
        if (encodesRunning == 0) releaseEncoderTables();
    }
    MemoryRelief::returnFreedMemory();
}

}  // namespace korvane::MediaLibraries
