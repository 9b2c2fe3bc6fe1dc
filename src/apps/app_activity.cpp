#include "apps/app_activity.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

namespace korvane::AppActivity {

namespace {

// The shortest text that reads back as the same double, with at least one digit after the point.
std::string decimal(double value) {
    char buffer[64];
    auto [end, error] = std::to_chars(buffer, buffer + sizeof buffer, value);
    std::string text(buffer, error == std::errc() ? end : buffer);
    if (text.find_first_of(".eEn") == std::string::npos) text += ".0";
    return text;
}

}  // namespace

std::string Usage::description() const {
    return "cpu " + decimal(cpu) + " mem " + std::to_string(memory);
}

double Summary::averageCPU() const {
    if (samples.empty()) return 0;
    double sum = 0;
    for (const auto& point : samples) sum += point.cpu;
    return sum / static_cast<double>(samples.size());
}

double Summary::peakCPU() const {
    double peak = 0;
    for (const auto& point : samples) peak = std::max(peak, point.cpu);
    return peak;
}

std::int64_t Summary::peakMemory() const {
    std::int64_t peak = 0;
    for (const auto& point : samples) peak = std::max(peak, point.memory);
    return peak;
}

std::string Summary::description() const {
    std::string text = std::to_string(samples.size()) + " samples, peak " + decimal(peakCPU()) + ", read " +
                       std::to_string(diskRead) + ", written " + std::to_string(diskWritten) + ", hosts [";
    for (std::size_t i = 0; i < hosts.size(); ++i) text += (i ? ", \"" : "\"") + hosts[i] + "\"";
    return text + "]";
}

void History::record(const std::map<std::string, Usage>& usage,
                     const std::map<std::string, std::set<std::string>>& hosts, Date at) {
    for (const auto& [name, use] : usage) {
        std::int64_t read = 0;
        std::int64_t written = 0;
        if (auto last = lastDisk_.find(name); last != lastDisk_.end()) {
            // A process that ended or restarted lowers the sum: count nothing rather than less than nothing.
            read = std::max<std::int64_t>(use.diskRead - last->second.first, 0);
            written = std::max<std::int64_t>(use.diskWritten - last->second.second, 0);
        }
        lastDisk_[name] = {use.diskRead, use.diskWritten};
        samples_[name].push_back(Point{at, use.cpu, use.memory, read, written});
    }
    for (const auto& [name, seen] : hosts) {
        for (const auto& host : seen) hosts_[name][host] = at;
    }
    const Date cutoff = at.adding(-window_);
    for (auto it = samples_.begin(); it != samples_.end();) {
        std::erase_if(it->second, [&](const Point& point) { return point.date < cutoff; });
        if (it->second.empty()) {
            lastDisk_.erase(it->first);
            it = samples_.erase(it);
        } else {
            ++it;
        }
    }
    for (auto it = hosts_.begin(); it != hosts_.end();) {
        std::erase_if(it->second, [&](const auto& host) { return host.second < cutoff; });
        it = it->second.empty() ? hosts_.erase(it) : std::next(it);
    }
}

std::optional<Summary> History::summary(const std::string& name) const {
    auto found = samples_.find(name);
    if (found == samples_.end()) return std::nullopt;
    Summary summary;
    for (const auto& point : found->second) {
        summary.samples.push_back({point.date, point.cpu, point.memory});
        summary.diskRead += point.read;
        summary.diskWritten += point.written;
    }
    if (auto seen = hosts_.find(name); seen != hosts_.end()) {
        for (const auto& [host, date] : seen->second) summary.hosts.push_back(host);  // a std::map: already sorted
    }
    return summary;
}

}  // namespace korvane::AppActivity
