/*
 * Gives every caller the same process-wide mutex, built on the first call.
 */
#include "platform/environment_lock.h"

namespace korvane {

std::mutex& environmentLock() {
    static std::mutex lock;
    return lock;
}

}  // namespace korvane
