#include "programs/stats/stats_text.hpp"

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

// Ends a table's line without the padding of an empty last column.
void end_line(std::string& out) {
    while (!out.empty() && out.back() == ' ') out.pop_back();
    out += '\n';
}

bool counter_data(const analysis::StabilityDocument& doc) {
    return doc.source != "log";
}

std::string time_or_dash(double utc_s) {
    return std::isfinite(utc_s) ? utc_iso8601(utc_s) : "-";
}

void runs_table(std::string& out, const analysis::StabilityDocument& doc) {
    const bool counter = counter_data(doc);
    out += counter ? "Runs: consecutive readings without a missing one"
                   : "Runs: complete, locked reports at one update interval, without a gap";
    out += doc.run_stretches.empty() ? "\n" : ", in one of the receiver's stretches\n";
    if (doc.runs.empty()) {
        out += "  none\n";
        return;
    }
    print(out, "  %-4s %-24s  %-24s  %8s  %9s  %-18s  %s", "run", "start", "end",
          counter ? "readings" : "reports", "interval", "span",
          doc.run_stretches.empty() ? "" : "receiver");
    end_line(out);
    for (std::size_t i = 0; i < doc.runs.size(); ++i) {
        const analysis::Run& run = doc.runs[i];
        const bool used = doc.run && *doc.run == i + 1;
        const char* stretch =
            i < doc.run_stretches.size() ? analysis::stretch_name(doc.run_stretches[i]) : "";
        const std::string interval =
            std::isfinite(run.update_interval_s) ? number(run.update_interval_s, "%g") + " s" : "-";
        print(out, "  %-4s %-24s  %-24s  %8lld  %9s  %-18s  %s",
              ((used ? "*" : " ") + std::to_string(i + 1)).c_str(),
              time_or_dash(run.start_utc_s).c_str(), time_or_dash(run.end_utc_s).c_str(),
              run.reports, interval.c_str(), duration(run.end_utc_s - run.start_utc_s).c_str(),
              *stretch ? stretch : (doc.run_stretches.empty() ? "" : "not known"));
        end_line(out);
    }
}

void deviation_rows_table(std::string& out, const std::vector<analysis::DeviationRow>& rows) {
    // Each deviation has its own number of terms: n - 2m for ADEV, n - 3m + 1 for MDEV and
    // TDEV, n - 3m for HDEV, n - 2 for TOTDEV (n phase samples in the run).
    print(out, "  %10s %7s  %-40s  %-40s  %-40s  %-40s  %-40s  %s\n", "tau_s", "m",
          "ADEV [low, high] terms", "MDEV [low, high] terms", "TDEV_s [low, high] terms",
          "HDEV [low, high] terms", "TOTDEV [low, high] terms", "noise");
    const auto cell = [](const analysis::DeviationValue& v) {
        return number(v.value) + " [" + number(v.low) + ", " + number(v.high) + "] " +
               std::to_string(v.terms);
    };
    for (const analysis::DeviationRow& row : rows) {
        print(out, "  %10s %7zu  %-40s  %-40s  %-40s  %-40s  %-40s  %s%s\n",
              number(row.tau_s, "%g").c_str(), row.m, cell(row.adev).c_str(),
              cell(row.mdev).c_str(), cell(row.tdev).c_str(), cell(row.hdev).c_str(),
              cell(row.totdev).c_str(), analysis::noise_name(row.noise),
              row.noise_identified ? "" : " (assumed)");
    }
    out += "  Time interval error over tau\n";
    print(out, "  %10s %7s  %12s  %12s\n", "tau_s", "m", "MTIE_s", "TIE_rms_s");
    for (const analysis::DeviationRow& row : rows) {
        print(out, "  %10s %7zu  %12s  %12s\n", number(row.tau_s, "%g").c_str(), row.m,
              number(row.mtie_s).c_str(), number(row.tie_rms_s).c_str());
    }
}

void deviations_table(std::string& out, const analysis::StabilityDocument& doc) {
    if (doc.run) {
        print(out, "Deviations of run %zu (tau0 = %s s), with 68 %% intervals\n", *doc.run,
              number(doc.tau0_s, "%g").c_str());
    } else {
        out += "Deviations\n";
    }
    print(out, "  of %s\n", doc.measures.c_str());
    if (doc.deviations.empty()) {
        print(out, "  none: %s\n", doc.note.c_str());
    } else {
        deviation_rows_table(out, doc.deviations);
    }
    if (!doc.multiples_too_long.empty()) {
        std::string list;
        for (const std::size_t m : doc.multiples_too_long) {
            if (!list.empty()) list += ", ";
            list += std::to_string(m);
        }
        print(out, "  left out, too long for the run: m = %s\n", list.c_str());
    }
    for (const analysis::StretchDeviations& stretch : doc.stretches) {
        print(out, "\nDeviations while the receiver was %s: its longest such run, %zu%s\n",
              stretch.stretch == analysis::Stretch::locked ? "locked" : "in holdover", stretch.run,
              doc.run == stretch.run ? ", the table above" : "");
        if (doc.run == stretch.run) continue;
        if (stretch.deviations.empty()) {
            out += "  none: the run is too short for any tau\n";
        } else {
            deviation_rows_table(out, stretch.deviations);
        }
    }
}

void holdover_table(std::string& out, const analysis::StabilityDocument& doc) {
    out +=
        "Holdover episodes: after the first lock, complete reports not locked (and a holdover "
        "the reports begin in)\n";
    if (doc.holdovers.empty()) {
        out += "  none\n";
        return;
    }
    print(out, "  %-26s  %-24s  %-18s  %-20s  %10s  %10s  %13s  %s\n", "start", "end", "duration",
          "states", "EFC entry", "EFC exit", "1PPS after ns", "max |1PPS| ns, in");
    for (const analysis::Holdover& h : doc.holdovers) {
        const std::string after_max =
            h.open ? "-" : number(h.pps_max_after_ns, "%g") + " in " + duration(h.after_window_s);
        print(out, "  %-26s  %-24s  %-18s  %-20s  %10s  %10s  %13s  %s\n",
              ((h.began_before ? "<= " : "") + utc_iso8601(h.start_utc_s)).c_str(),
              h.open ? "(open)" : utc_iso8601(h.end_utc_s).c_str(),
              (duration(h.duration_s()) + (h.open ? " so far" : "")).c_str(), states(h).c_str(),
              number(h.efc_entry, "%.9g").c_str(), number(h.efc_exit, "%.9g").c_str(),
              h.open ? "-" : number(h.pps_after_ns, "%g").c_str(), after_max.c_str());
    }
    out +=
        "  (max |1PPS|: the largest offset in the 30 minutes after relock, in as much of them "
        "as the reports cover; \"<=\": under way at the first report, begun before it)\n";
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
    if (counter_data(doc)) {
        long long readings = 0;
        for (const analysis::Run& run : doc.runs) readings += run.reports;
        print(out, "%lld readings read, %lld missing (blank, nan or unreadable lines)\n", readings,
              doc.missing_readings);
        if (!doc.run_stretches.empty()) {
            print(out, "%lld reports of the receiver's log read, %lld of them incomplete\n",
                  doc.reports, doc.incomplete_reports);
        }
        out += '\n';
    } else {
        print(out, "%lld reports read, %lld of them incomplete (left out of every figure)\n\n",
              doc.reports, doc.incomplete_reports);
    }
    runs_table(out, doc);
    out += '\n';
    deviations_table(out, doc);
    if (counter_data(doc) && doc.run_stretches.empty()) return out;  // no log: nothing of lock
    out += '\n';
    holdover_table(out, doc);
    out += '\n';
    lock_table(out, doc);
    return out;
}

std::string deviation_csv(const analysis::StabilityDocument& doc) {
    std::string out = std::string("# deviations of ") + doc.measures;
    if (doc.run) print(out, "; run %zu, tau0 %s s", *doc.run, number(doc.tau0_s, "%g").c_str());
    out += '\n';
    // The columns of before keep their places (the third, once named n, is ADEV's terms);
    // what came later follows the noise. With a counter's data and the receiver's log the
    // longest locked and holdover runs' rows follow the run's, told apart by the last two.
    out +=
        "tau_s,m,adev_terms,adev,adev_lo,adev_hi,mdev,mdev_lo,mdev_hi,tdev_s,tdev_lo,tdev_hi,hdev,"
        "hdev_lo,hdev_hi,noise,noise_identified,mdev_terms,hdev_terms,totdev,totdev_lo,totdev_hi,"
        "totdev_terms,mtie_s,tie_rms_s,run,stretch\n";
    const auto value = [](double v) { return number(v, "%.10g"); };
    const auto rows = [&](const std::vector<analysis::DeviationRow>& table, std::size_t run) {
        const char* stretch = run - 1 < doc.run_stretches.size()
                                  ? analysis::stretch_name(doc.run_stretches[run - 1])
                                  : "";
        for (const analysis::DeviationRow& row : table) {
            out += value(row.tau_s) + ',' + std::to_string(row.m) + ',' +
                   std::to_string(row.adev.terms);
            for (const analysis::DeviationValue* v : {&row.adev, &row.mdev, &row.tdev, &row.hdev})
                out += ',' + value(v->value) + ',' + value(v->low) + ',' + value(v->high);
            out += std::string(",") + analysis::noise_name(row.noise) + ',' +
                   (row.noise_identified ? "identified" : "assumed");
            out += ',' + std::to_string(row.mdev.terms) + ',' + std::to_string(row.hdev.terms);
            out += ',' + value(row.totdev.value) + ',' + value(row.totdev.low) + ',' +
                   value(row.totdev.high) + ',' + std::to_string(row.totdev.terms);
            out += ',' + value(row.mtie_s) + ',' + value(row.tie_rms_s);
            out += ',' + std::to_string(run) + ',' + stretch + '\n';
        }
    };
    if (doc.run) rows(doc.deviations, *doc.run);
    for (const analysis::StretchDeviations& stretch : doc.stretches)
        rows(stretch.deviations, stretch.run);
    return out;
}

}  // namespace rivo::stats
