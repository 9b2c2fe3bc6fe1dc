#include "compress/media_libraries.h"

#include <vips/vips.h>

extern "C" {
#include <libavutil/log.h>
}

#include <atomic>
#include <mutex>

#include "platform/memory_relief.h"

namespace korvane::MediaLibraries {

namespace {

std::atomic<bool> started{false};

void ignoreMessage(const gchar*, GLogLevelFlags, const gchar*, gpointer) {}

}  // namespace

void start() {
    static std::once_flag once;
    std::call_once(once, [] {
        av_log_set_level(AV_LOG_QUIET);
        if (vips_init("korvane") != 0) return;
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

void releaseAfterWork() {
    if (!started) return;
    vips_thread_shutdown();
    MemoryRelief::returnFreedMemory();
}

}  // namespace korvane::MediaLibraries
