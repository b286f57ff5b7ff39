// The whole monitor in fake time on any byte stream: bytes on the line (paced, in blocks,
// with line errors, beyond the receive queue), time moving on, keys typed, against no far
// end, an echo or the receiver model. It must never crash, never hang, and keep the rules of
// its record (reply buffer bound, chart column, flags) at every check point and key poll.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "tests/support/checked_monitor.hpp"
#include "tests/support/monitor_byte_script.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view script(reinterpret_cast<const char*>(data), size);
    const rivo::testing::ScriptRun run = rivo::testing::run_byte_script(script);
    if (!run.broken.empty()) std::fprintf(stderr, "rule broken: %s\n", run.broken.c_str());
    RIVO_FUZZ_CHECK(run.broken.empty());
    // Stopped by the bound, or ended by a late ESC or window close with status 0.
    RIVO_FUZZ_CHECK(run.status == rivo::testing::CheckedMonitor::kStopped ||
                    (run.quit_typed && run.status == 0));
    return 0;
}
