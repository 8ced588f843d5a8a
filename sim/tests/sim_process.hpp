// Runs the simulated oscilloscope as a child process on a free loopback port.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

class SimProcess {
public:
    explicit SimProcess(const std::vector<std::string> &options = {});
    ~SimProcess();
    SimProcess(const SimProcess &) = delete;
    SimProcess &operator=(const SimProcess &) = delete;

    bool Started() const { return port_ != 0; }
    std::uint16_t Port() const { return port_; }
    std::string Resource() const;
    // SIGTERM, then a bounded wait (SIGKILL after it). The exit status, or -1 when it had to be
    // killed or was not running.
    int Stop();

private:
    pid_t pid_ = -1;
    std::uint16_t port_ = 0;
};
