#pragma once

// Runs the main thread's event loop until `finished` holds or the time is up; says
// whether it held. A short timer keeps the loop checking even when no event comes.
// For the tests, benchmarks and picture tools that drive a model to a state.

#include <QCoreApplication>
#include <QEventLoop>
#include <QTimer>

#include <chrono>
#include <functional>

namespace korvane {

inline bool runUntil(const std::function<bool()>& finished, int milliseconds = 120'000) {
    QTimer wake;
    wake.start(10);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
    while (!finished()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace korvane
