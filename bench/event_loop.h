#pragma once

// Waiting in the bench tools that drive a model: the event loop runs until the work is done.

#include <QCoreApplication>
#include <QTimer>

#include <chrono>
#include <functional>

namespace korvane::bench {

// Runs the event loop until `finished` holds; false when `seconds` passed first.
inline bool runUntil(const std::function<bool()>& finished, int seconds = 600) {
    QTimer wake;
    wake.start(5);
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(seconds);
    while (!finished()) {
        if (std::chrono::steady_clock::now() > deadline) return false;
        QCoreApplication::processEvents(QEventLoop::WaitForMoreEvents);
    }
    return true;
}

}  // namespace korvane::bench
