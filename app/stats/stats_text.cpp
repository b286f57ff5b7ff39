#include "app/stats/stats_text.hpp"

#include <cmath>
#include <cstdarg>
#include <cstdio>

#include "base/utc_time.hpp"

namespace rivo::stats {

namespace {

using rivo::utc_iso8601;

void print(std::string& out, const char* format, ...) __attribute__((format(printf, 2, 3)));
void print(std::string& out, const char* format, ...) {
    char line[512];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof line, format, args);
    va_end(args);
    out += line;
}

std::string number(double value, const char* format = "%.4g") {
    if (!std::isfinite(value)) return "-";
    char text[40];
    std::snprintf(text, sizeof text, format, value);
    return text;
}

// "1 h 02 min 05 s", "4 min 10 s", "12 s"
std::string duration(double seconds) {
    if (!std::isfinite(seconds) || seconds < 0) return "-";
    const double whole = std::floor(seconds + 0.5);
    if (whole > 1e12) return number(seconds, "%.3g s");
    const auto s = static_cast<long long>(whole);
    char text[64];
    if (s >= 86400) {
        std::snprintf(text, sizeof text, "%lld d %02lld h %02lld min", s / 86400, s / 3600 % 24,
                      s / 60 % 60);
    } else if (s >= 3600) {
        std::snprintf(text, sizeof text, "%lld h %02lld min %02lld s", s / 3600, s / 60 % 60,
                      s % 60);
    } else if (s >= 60) {
        std::snprintf(text, sizeof text, "%lld min %02lld s", s / 60, s % 60);
    } else {
        std::snprintf(text, sizeof text, "%lld s", s);
    }
    return text;
}

std::string states(const analysis::Holdover& h) {
    std::string text;
    for (const int code : h.states) {
        if (!text.empty()) text += " > ";
        text += analysis::lock_word(code);
    }
    return text;
}

void runs_table(std::string& out, const analysis::StabilityDocument& doc) {
    out += "Runs: complete, locked reports at one update interval, without a gap\n";
    if (doc.runs.empty()) {
        out += "  none\n";
        return;
    }
    print(out, "  %-4s %-24s  %-24s  %8s  %9s  %s\n", "run", "start", "end", "reports", "interval",
          "length");
    for (std::size_t i = 0; i < doc.runs.size(); ++i) {
        const analysis::Run& run = doc.runs[i];
        const bool used = doc.run && *doc.run == i + 1;
        print(out, "  %-4s %-24s  %-24s  %8lld  %7s s  %s\n",
              ((used ? "*" : " ") + std::to_string(i + 1)).c_str(),
              utc_iso8601(run.start_utc_s).c_str(), utc_iso8601(run.end_utc_s).c_str(), run.reports,
              number(run.update_interval_s, "%g").c_str(),
              duration(run.end_utc_s - run.start_utc_s + run.tau0_s()).c_str());
    }
}

void deviations_table(std::string& out, const analysis::StabilityDocument& doc) {
    if (doc.run) {
        print(out, "Deviations of run %zu (tau0 = %s s), with 68 %% intervals\n", *doc.run,
              number(doc.tau0_s, "%g").c_str());
    } else {
        out += "Deviations\n";
    }
    print(out, "  of %s\n", analysis::kWhatIsMeasured);
    if (doc.deviations.empty()) {
        print(out, "  none: %s\n", doc.note.c_str());
    } else {
        print(out, "  %10s %7s %8s  %-34s  %-34s  %-34s  %-34s  %s\n", "tau_s", "m", "n",
              "ADEV [low, high]", "MDEV [low, high]", "TDEV_s [low, high]", "HDEV [low, high]",
              "noise");
        const auto cell = [](const analysis::DeviationValue& v) {
            return number(v.value) + " [" + number(v.low) + ", " + number(v.high) + "]";
        };
        for (const analysis::DeviationRow& row : doc.deviations) {
            print(out, "  %10s %7zu %8lld  %-34s  %-34s  %-34s  %-34s  %s%s\n",
                  number(row.tau_s, "%g").c_str(), row.m, row.adev.terms, cell(row.adev).c_str(),
                  cell(row.mdev).c_str(), cell(row.tdev).c_str(), cell(row.hdev).c_str(),
                  analysis::noise_name(row.noise), row.noise_identified ? "" : " (assumed)");
        }
    }
    if (!doc.multiples_too_long.empty()) {
        std::string list;
        for (const std::size_t m : doc.multiples_too_long) {
            if (!list.empty()) list += ", ";
            list += std::to_string(m);
        }
        print(out, "  left out, too long for the run: m = %s\n", list.c_str());
    }
}

void holdover_table(std::string& out, const analysis::StabilityDocument& doc) {
    out += "Holdover episodes: after the first lock, complete reports not locked\n";
    if (doc.holdovers.empty()) {
        out += "  none\n";
        return;
    }
    print(out, "  %-24s  %-24s  %-18s  %-20s  %10s  %10s  %13s  %13s\n", "start", "end", "duration",
          "states", "EFC entry", "EFC exit", "1PPS after ns", "max |1PPS| ns");
    for (const analysis::Holdover& h : doc.holdovers) {
        print(out, "  %-24s  %-24s  %-18s  %-20s  %10s  %10s  %13s  %13s\n",
              utc_iso8601(h.start_utc_s).c_str(),
              h.open ? "(open)" : utc_iso8601(h.end_utc_s).c_str(),
              (duration(h.duration_s()) + (h.open ? " so far" : "")).c_str(), states(h).c_str(),
              number(h.efc_entry, "%.9g").c_str(), number(h.efc_exit, "%.9g").c_str(),
              h.open ? "-" : number(h.pps_after_ns, "%g").c_str(),
              h.open ? "-" : number(h.pps_max_after_ns, "%g").c_str());
    }
    out +=
        "  (max |1PPS|: the largest offset in the 30 minutes after relock, or as much of them "
        "as the log holds)\n";
}

void lock_table(std::string& out, const analysis::StabilityDocument& doc) {
    const analysis::LockSummary& lock = doc.lock;
    out += "Lock summary (each complete report counts for one report period)\n";
    for (int code = analysis::kHighestLockCode; code >= 0; --code) {
        print(out, "  %-8s %s\n", std::string(analysis::lock_word(code)).c_str(),
              duration(lock.seconds_by_state[static_cast<std::size_t>(code)]).c_str());
    }
    print(out, "  locked %s %% of %s, %lld loss%s of lock, longest lock %s\n",
          number(100 * lock.locked_fraction(), "%.2f").c_str(), duration(lock.total_s()).c_str(),
          lock.losses, lock.losses == 1 ? "" : "es", duration(lock.longest_lock_s).c_str());
}

}  // namespace

std::string stability_tables(const analysis::StabilityDocument& doc) {
    std::string out;
    print(out, "%lld reports read, %lld of them incomplete (left out of every figure)\n\n",
          doc.reports, doc.incomplete_reports);
    runs_table(out, doc);
    out += '\n';
    deviations_table(out, doc);
    out += '\n';
    holdover_table(out, doc);
    out += '\n';
    lock_table(out, doc);
    return out;
}

std::string deviation_csv(const analysis::StabilityDocument& doc) {
    std::string out = std::string("# deviations of ") + analysis::kWhatIsMeasured;
    if (doc.run) print(out, "; run %zu, tau0 %s s", *doc.run, number(doc.tau0_s, "%g").c_str());
    out += '\n';
    out +=
        "tau_s,m,n,adev,adev_lo,adev_hi,mdev,mdev_lo,mdev_hi,tdev_s,tdev_lo,tdev_hi,hdev,"
        "hdev_lo,hdev_hi,noise\n";
    const auto value = [](double v) { return number(v, "%.10g"); };
    for (const analysis::DeviationRow& row : doc.deviations) {
        out +=
            value(row.tau_s) + ',' + std::to_string(row.m) + ',' + std::to_string(row.adev.terms);
        for (const analysis::DeviationValue* v : {&row.adev, &row.mdev, &row.tdev, &row.hdev})
            out += ',' + value(v->value) + ',' + value(v->low) + ',' + value(v->high);
        out += std::string(",") + analysis::noise_name(row.noise) + '\n';
    }
    return out;
}

}  // namespace rivo::stats
