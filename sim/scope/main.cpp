// varnelo-scope-sim: a simulated four-channel oscilloscope on a loopback TCP port.
#include <signal.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "server.hpp"

namespace {

// Set by the signal handler and handed by reference to RunServer, which watches it. volatile
// sig_atomic_t is the type a handler may write.
volatile std::sig_atomic_t stopRequested = 0;

// C linkage for use as a sigaction handler. It only sets the flag and leaves the shutdown to the
// server loop.
extern "C" void OnStopSignal(int) { stopRequested = 1; }

void Usage() {
    std::fprintf(stderr,
                 "usage: varnelo-scope-sim [--port N] [--stall-after N] [--bad-header] [--no-terminator]\n"
                 "                         [--pause-every N] [--split-digits] [--pause-ms M] [--signed-length]\n"
                 "                         [--lie-length K] [--slow-us N]\n"
                 "  --port N         TCP port on 127.0.0.1 (default 5025; 0 picks a free one); the\n"
                 "                   port is printed on standard output first\n"
                 "Faults, applied to every block:\n"
                 "  --stall-after N  send only the first N data bytes of each block, then nothing\n"
                 "  --bad-header     send blocks with the digit-count character 'X'\n"
                 "  --no-terminator  send blocks without their closing line feed\n"
                 "  --pause-every N  after every N data bytes, while more follow, send nothing for the\n"
                 "                   pause (N >= 1); the bytes are those of an unpaused block\n"
                 "  --split-digits   send the header's length characters one at a time, the pause\n"
                 "                   between them\n"
                 "  --pause-ms M     the pause of --pause-every and --split-digits (default 50 ms)\n"
                 "  --signed-length  length field '-' and 8 digits: \"#9-00001000\" for 1000 bytes\n"
                 "  --lie-length K   announce K data bytes more than are sent (the line feed follows\n"
                 "                   the bytes sent)\n"
                 "Test option:\n"
                 "  --slow-us N      sleep N microseconds before each call on a client's socket, as\n"
                 "                   on a slow or loaded machine\n");
}

// Accepts only plain decimal digits. The first character must be a digit because strtoull would
// take leading spaces, '+' and '-' ("-1" wraps to a huge value). end must reach the terminator, so
// "12x" fails. errno, cleared first, reports values past the unsigned long long range, and max
// caps the rest; for example, "70000" fails for --port.
bool ParseCount(const char *text, unsigned long long max, unsigned long long &value) {
    char *end = nullptr;
    errno = 0;
    value = std::strtoull(text, &end, 10);
    return text[0] >= '0' && text[0] <= '9' && *end == '\0' && errno == 0 && value <= max;
}

}  // namespace

int main(int argc, char **argv) {
    scope_sim::ServerOptions options;
    // Each option with a value takes the next argument and skips it with ++i. A missing or
    // malformed value, an unknown option and --help all print the usage; only --help exits with 0.
    for (int i = 1; i < argc; ++i) {
        const std::string_view arg = argv[i];
        unsigned long long value = 0;
        const bool hasValue = i + 1 < argc;
        if (arg == "--port" && hasValue && ParseCount(argv[i + 1], 65535, value)) {
            options.port = static_cast<std::uint16_t>(value);
            ++i;
        } else if (arg == "--stall-after" && hasValue && ParseCount(argv[i + 1], ~0ull, value)) {
            options.faults.stallAfter = value;
            ++i;
        } else if (arg == "--slow-us" && hasValue && ParseCount(argv[i + 1], 1000000, value)) {
            options.slowUs = static_cast<unsigned>(value);
            ++i;
        } else if (arg == "--pause-every" && hasValue && ParseCount(argv[i + 1], ~0ull, value) && value > 0) {
            options.faults.pauseEvery = value;
            ++i;
        } else if (arg == "--pause-ms" && hasValue && ParseCount(argv[i + 1], 3600000, value)) {
            options.faults.pause = std::chrono::milliseconds(value);
            ++i;
        } else if (arg == "--split-digits") {
            options.faults.splitDigits = true;
        } else if (arg == "--signed-length") {
            options.faults.signedLength = true;
        } else if (arg == "--lie-length" && hasValue && ParseCount(argv[i + 1], 1000000000000ull, value)) {
            options.faults.lieLength = value;
            ++i;
        } else if (arg == "--bad-header") {
            options.faults.badHeader = true;
        } else if (arg == "--no-terminator") {
            options.faults.noTerminator = true;
        } else {
            Usage();
            return arg == "--help" ? 0 : 2;
        }
    }
    // Empty initialisation leaves sa_flags zero.
    struct sigaction sa {};
    sa.sa_handler = OnStopSignal;  // no SA_RESTART: a waiting poll returns and sees the request
    sigemptyset(&sa.sa_mask);
    sigaction(SIGINT, &sa, nullptr);
    sigaction(SIGTERM, &sa, nullptr);
    // A write to a client that has closed its socket then fails with an error instead of ending
    // the process.
    std::signal(SIGPIPE, SIG_IGN);
    return scope_sim::RunServer(options, stopRequested);
}
