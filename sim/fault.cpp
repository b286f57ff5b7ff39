#include "sim/fault.hpp"

#include <algorithm>
#include <charconv>
#include <cmath>

namespace rivo::sim {

namespace {
struct KindRow {
    FaultKind kind;
    std::string_view name;
    long long default_amount;
    long long largest_amount;
};
constexpr KindRow kKinds[] = {
    {FaultKind::noise, "noise", 500, 10'000'000},
    {FaultKind::long_line, "longline", 40'000, 10'000'000},
    {FaultKind::burst, "burst", 6000, 10'000'000},
    {FaultKind::silence, "silence", 60, 7 * 86400},
    {FaultKind::hang_up, "hangup", 5, 7 * 86400},
};

const KindRow& row_of(FaultKind kind) {
    for (const KindRow& row : kKinds) {
        if (row.kind == kind) return row;
    }
    return kKinds[0];
}

constexpr double kLatestStart_s = 366.0 * 86400;
}  // namespace

std::optional<FaultKind> fault_kind_named(std::string_view name) {
    for (const KindRow& row : kKinds) {
        if (row.name == name) return row.kind;
    }
    return std::nullopt;
}

std::string_view fault_kind_name(FaultKind kind) {
    return row_of(kind).name;
}
long long default_amount(FaultKind kind) {
    return row_of(kind).default_amount;
}
long long largest_amount(FaultKind kind) {
    return row_of(kind).largest_amount;
}

FaultParse parse_fault(std::string_view text) {
    const std::string quoted = "\"" + std::string(text) + "\"";
    const auto at = text.find('@');
    if (at == std::string_view::npos) {
        return {std::nullopt, "fault " + quoted + " has no @: use KIND@SECONDS[:N]"};
    }
    const auto kind = fault_kind_named(text.substr(0, at));
    if (!kind) {
        return {std::nullopt,
                "fault " + quoted + ": unknown kind (noise, longline, burst, silence, hangup)"};
    }
    std::string_view rest = text.substr(at + 1);
    std::string_view amount_text;
    if (const auto colon = rest.find(':'); colon != std::string_view::npos) {
        amount_text = rest.substr(colon + 1);
        rest = rest.substr(0, colon);
    }

    Fault fault{*kind, 0, default_amount(*kind)};
    const char* end = rest.data() + rest.size();
    const auto time_read = std::from_chars(rest.data(), end, fault.at_s);
    if (rest.empty() || time_read.ec != std::errc() || time_read.ptr != end ||
        !(fault.at_s >= 0 && fault.at_s <= kLatestStart_s)) {
        return {std::nullopt, "fault " + quoted + ": the time must be seconds from 0 to " +
                                  std::to_string(static_cast<long long>(kLatestStart_s))};
    }
    if (text.find(':', at) != std::string_view::npos) {
        const char* amount_end = amount_text.data() + amount_text.size();
        const auto amount_read = std::from_chars(amount_text.data(), amount_end, fault.amount);
        const long long lowest = (*kind == FaultKind::hang_up) ? 0 : 1;
        if (amount_text.empty() || amount_read.ec != std::errc() || amount_read.ptr != amount_end ||
            fault.amount < lowest || fault.amount > largest_amount(*kind)) {
            return {std::nullopt, "fault " + quoted + ": N must be a whole number from " +
                                      std::to_string(lowest) + " to " +
                                      std::to_string(largest_amount(*kind))};
        }
    }
    return {fault, ""};
}

void FaultSchedule::add(const Fault& fault) {
    const auto place =
        std::upper_bound(pending_.begin(), pending_.end(), fault,
                         [](const Fault& a, const Fault& b) { return a.at_s < b.at_s; });
    pending_.insert(place, fault);
}

std::vector<Fault> FaultSchedule::take_due(double now_s) {
    const auto first_later = std::find_if(pending_.begin(), pending_.end(),
                                          [&](const Fault& f) { return f.at_s > now_s; });
    std::vector<Fault> due(pending_.begin(), first_later);
    pending_.erase(pending_.begin(), first_later);
    return due;
}

std::optional<double> FaultSchedule::next_at_s() const {
    if (pending_.empty()) return std::nullopt;
    return pending_.front().at_s;
}

}  // namespace rivo::sim
