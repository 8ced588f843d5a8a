/*
 * Starts the simulator binary as a child process with posix_spawn, asking for port 0 plus any
 * fault options, with its standard output sent to a pipe. The constructor reads the first line the
 * child prints as its port, waiting at most 5 s; a port of 0 marks failure, which Started reports.
 * Stop sends SIGTERM, polls for the exit for 3 s and then kills and reaps the child; the
 * destructor calls it, so each child is ended with its owner.
 */
#include "sim_process.hpp"

#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <thread>

extern char **environ;

namespace {

constexpr int kStartBoundMs = 5000;
constexpr auto kStopBound = std::chrono::seconds(3);

// Reads the first line of the child's output (the port), waiting at most kStartBoundMs.
std::string ReadFirstLine(int fd) {
    std::string line;
    const auto until = std::chrono::steady_clock::now() + std::chrono::milliseconds(kStartBoundMs);
    while (line.find('\n') == std::string::npos) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(until - std::chrono::steady_clock::now());
        // Each poll waits only for the time left before the bound, so the whole read never exceeds
        // kStartBoundMs.
        pollfd p{fd, POLLIN, 0};
        if (left.count() <= 0 || poll(&p, 1, static_cast<int>(left.count())) <= 0) {
            break;
        }
        char c[64];
        const ssize_t n = read(fd, c, sizeof c);
        if (n <= 0) {
            break;
        }
        // A chunk may hold bytes after the newline; they are kept, and strtol stops at the newline
        // anyway.
        line.append(c, static_cast<std::size_t>(n));
    }
    return line;
}

}  // namespace

SimProcess::SimProcess(const std::vector<std::string> &options) {
    int pipeFds[2];
    if (pipe(pipeFds) != 0) {
        return;
    }
    std::vector<std::string> args{VARNELO_SIM_SCOPE_PATH, "--port", "0"};
    args.insert(args.end(), options.begin(), options.end());
    std::vector<char *> argv;
    for (std::string &a : args) {
        argv.push_back(a.data());
    }
    argv.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // The child's standard output becomes the pipe's write end, and the child closes its copy of
    // the read end.
    posix_spawn_file_actions_adddup2(&actions, pipeFds[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipeFds[0]);
    const int rc = posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    // The parent closes its write end at once, so read returns 0 once the child's end closes,
    // rather than blocking until the bound.
    close(pipeFds[1]);
    if (rc != 0) {
        pid_ = -1;
        close(pipeFds[0]);
        return;
    }
    const std::string line = ReadFirstLine(pipeFds[0]);
    close(pipeFds[0]);
    const long port = std::strtol(line.c_str(), nullptr, 10);
    // strtol gives 0 for text without digits, and any value outside 1 to 65535 is turned into 0 as
    // well, which Started reports as not started.
    port_ = port > 0 && port < 65536 ? static_cast<std::uint16_t>(port) : 0;
}

SimProcess::~SimProcess() { Stop(); }

std::string SimProcess::Resource() const { return "TCPIP0::127.0.0.1::" + std::to_string(port_) + "::SOCKET"; }

int SimProcess::Stop() {
    // pid_ is -1 after a failed spawn or an earlier Stop, so a second call returns -1 without
    // signalling anything.
    if (pid_ <= 0) {
        return -1;
    }
    kill(pid_, SIGTERM);
    const auto until = std::chrono::steady_clock::now() + kStopBound;
    int status = 0;
    while (std::chrono::steady_clock::now() < until) {
        // WNOHANG makes this a poll, repeated every 10 ms until the child exits or the bound
        // passes.
        if (waitpid(pid_, &status, WNOHANG) == pid_) {
            pid_ = -1;
            return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    // After the bound the child is killed and a blocking waitpid reaps it, so no zombie is left.
    kill(pid_, SIGKILL);
    waitpid(pid_, &status, 0);
    pid_ = -1;
    return -1;
}
