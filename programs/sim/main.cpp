// rivo-sim: a simulated reference receiver on a pseudo-terminal (see --help).
#include <signal.h>
#include <sys/signalfd.h>
#include <unistd.h>

#include <cstdio>
#include <exception>
#include <string>
#include <vector>

#include "base/command_line.hpp"
#include "sim/options.hpp"
#include "programs/sim/simulator.hpp"

int main(int argc, char** argv) {
    rivo::set_program_name("rivo-sim");
    const std::vector<std::string> args(argv + (argc > 0 ? 1 : 0), argv + argc);
    const rivo::sim::OptionsParse parsed = rivo::sim::parse_options(args);
    if (!parsed.options) {
        std::fputs(rivo::usage_error_text("rivo-sim", parsed.error).c_str(), stderr);
        return rivo::kUsageStatus;
    }
    if (parsed.options->help || parsed.options->version) {
        std::fputs(
            (parsed.options->help ? rivo::sim::usage_text() : rivo::sim::version_text()).c_str(),
            stdout);
        return 0;
    }

    // Stop requests arrive as readable data, so the one poll() loop handles them in order and
    // the link is always removed on the way out.
    sigset_t stop_signals;
    sigemptyset(&stop_signals);
    sigaddset(&stop_signals, SIGINT);
    sigaddset(&stop_signals, SIGTERM);
    sigaddset(&stop_signals, SIGHUP);
    if (sigprocmask(SIG_BLOCK, &stop_signals, nullptr) != 0) {
        std::perror("rivo-sim: sigprocmask");
        return 1;
    }
    const int stop_fd = signalfd(-1, &stop_signals, SFD_CLOEXEC);
    if (stop_fd < 0) {
        std::perror("rivo-sim: signalfd");
        return 1;
    }
    signal(SIGPIPE, SIG_IGN);  // a reader of the printed path may go away early

    int status = 1;
    try {
        rivo::sim::Simulator simulator(*parsed.options, stop_fd);
        status = simulator.run();
    } catch (const std::exception& error) {
        std::fprintf(stderr, "rivo-sim: %s\n", error.what());
    }
    close(stop_fd);
    return status;
}
