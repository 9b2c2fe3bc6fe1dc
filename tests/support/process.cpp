#include "support/process.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <exception>
#include <fstream>
#include <iterator>
#include <map>
#include <thread>

extern char** environ;

namespace korvane::test {

ProcessResult run(const std::vector<std::string>& argv, const std::vector<std::string>& environment,
                  const std::string& input) {
    ProcessResult result;
    if (argv.empty()) return result;

    std::map<std::string, std::string> variables;
    for (char** entry = environ; *entry != nullptr; ++entry) {
        const std::string text = *entry;
        const auto equals = text.find('=');
        if (equals != std::string::npos) variables[text.substr(0, equals)] = text.substr(equals + 1);
    }
    for (const auto& text : environment) {
        const auto equals = text.find('=');
        if (equals == std::string::npos) continue;
        if (equals + 1 == text.size()) {
            variables.erase(text.substr(0, equals));
        } else {
            variables[text.substr(0, equals)] = text.substr(equals + 1);
        }
    }
    std::vector<std::string> envStrings;
    for (const auto& [name, value] : variables) envStrings.push_back(name + "=" + value);
    std::vector<char*> envp;
    for (auto& text : envStrings) envp.push_back(text.data());
    envp.push_back(nullptr);
    std::vector<std::string> args = argv;
    std::vector<char*> argp;
    for (auto& text : args) argp.push_back(text.data());
    argp.push_back(nullptr);

    int out[2];
    int in[2];
    if (::pipe2(out, O_CLOEXEC) != 0) return result;
    if (::pipe2(in, O_CLOEXEC) != 0) {
        ::close(out[0]);
        ::close(out[1]);
        return result;
    }
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(in[0], 0);
        ::dup2(out[1], 1);
        ::dup2(out[1], 2);
        ::execvpe(argp[0], argp.data(), envp.data());
        ::_exit(127);
    }
    ::close(in[0]);
    ::close(out[1]);
    if (pid < 0) {
        ::close(in[1]);
        ::close(out[0]);
        return result;
    }
    ::signal(SIGPIPE, SIG_IGN);
    if (!input.empty()) {
        std::size_t done = 0;
        while (done < input.size()) {
            const ssize_t n = ::write(in[1], input.data() + done, input.size() - done);
            if (n <= 0) break;
            done += static_cast<std::size_t>(n);
        }
    }
    ::close(in[1]);
    char buffer[65536];
    ssize_t n;
    while ((n = ::read(out[0], buffer, sizeof buffer)) > 0) result.output.append(buffer, static_cast<std::size_t>(n));
    ::close(out[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ProcessResult shell(const std::string& commandLine, const std::vector<std::string>& environment) {
    return run({"/bin/sh", "-c", commandLine}, environment);
}

std::string shellQuote(const std::string& value) {
    std::string quoted = "'";
    for (char c : value) {
        if (c == '\'') {
            quoted += "'\\''";
        } else {
            quoted += c;
        }
    }
    return quoted + "'";
}

bool hasProgram(const std::string& name) {
    return shell("command -v " + shellQuote(name) + " >/dev/null 2>&1").status == 0;
}

namespace {

bool ended(pid_t pid) {
    std::ifstream file("/proc/" + std::to_string(pid) + "/stat");
    const std::string stat((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
    if (stat.empty()) return true;
    // The state follows the name, which may hold anything up to its last ")".
    const std::size_t close = stat.rfind(')');
    return close != std::string::npos && close + 2 < stat.size() && stat[close + 2] == 'Z';
}

}  // namespace

bool endsWithin(pid_t pid, std::chrono::milliseconds within) {
    const auto deadline = std::chrono::steady_clock::now() + within;
    while (!ended(pid)) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

double secondsSinceBoot() {
    std::ifstream file("/proc/uptime");
    double seconds = 0;
    file >> seconds;
    return seconds;
}

std::string notesTermIn(const std::string& stampFile) {
    // `read` is the shell's own, so the stamp is taken the moment the trap runs.
    return "noteTerm() { read now rest < /proc/uptime; echo \"$now\" > " + shellQuote(stampFile) +
           "; }; trap noteTerm TERM; ";
}

std::optional<double> termNotedIn(const std::string& stampFile) {
    std::ifstream file(stampFile);
    double seconds = 0;
    if (!(file >> seconds)) return std::nullopt;
    return seconds;
}

std::string notesLifeIn(const std::string& stampFile) {
    // A line is added in one write, so a kill never leaves half of one.
    return "while :; do read now rest < /proc/uptime; echo \"$now\" >> " + shellQuote(stampFile) + "; sleep 0.1; done";
}

std::optional<double> lastLifeNotedIn(const std::string& stampFile) {
    std::ifstream file(stampFile);
    std::optional<double> last;
    for (std::string line; std::getline(file, line);) {
        try {
            last = std::stod(line);
        } catch (const std::exception&) {
        }
    }
    return last;
}

}  // namespace korvane::test
