#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rivo::sim {

// Troubles a receiver line can have, injected on purpose to see the monitor survive them.
enum class FaultKind {
    noise,      // N random bytes, paced like any answer
    long_line,  // a line of N characters (then CR LF) with no prompt after it
    burst,      // N bytes at once, unpaced, to overrun the monitor's receive queue
    silence,    // N seconds of neither echo nor answers
    hang_up,    // the line goes away for N seconds and comes back (a pulled adapter)
};

struct Fault {
    FaultKind kind = FaultKind::noise;
    double at_s = 0;       // seconds since the simulator started
    long long amount = 0;  // bytes or characters, or seconds for silence and hang-up
};

std::optional<FaultKind> fault_kind_named(std::string_view name);
std::string_view fault_kind_name(FaultKind kind);
// The N used when a fault is given without one.
long long default_amount(FaultKind kind);
// The largest N accepted, to keep a typo from asking for gigabytes or a week of silence.
long long largest_amount(FaultKind kind);

// Reads "KIND@SECONDS[:N]" (e.g. "noise@30:500", "hangup@90"); on a bad text the error
// says what is wrong.
struct FaultParse {
    std::optional<Fault> fault;
    std::string error;
};
FaultParse parse_fault(std::string_view text);

// Faults waiting for their time, handed out in time order (ties in the order given).
class FaultSchedule {
  public:
    void add(const Fault& fault);
    std::vector<Fault> take_due(double now_s);
    std::optional<double> next_at_s() const;
    bool empty() const { return pending_.empty(); }

  private:
    std::vector<Fault> pending_;  // sorted by time
};

}  // namespace rivo::sim
