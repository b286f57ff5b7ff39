// rivo-stats: stability, holdover and lock history from rivo-monitor's data logs (see --help).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <limits>
#include <new>
#include <stdexcept>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "analysis/counter_data.hpp"
#include "analysis/log_reader.hpp"
#include "analysis/report_history.hpp"
#include "analysis/stability.hpp"
#include "base/command_line.hpp"
#include "base/utc_time.hpp"
#include "programs/stats/csv_folder.hpp"
#include "programs/stats/log_files.hpp"
#include "programs/stats/phase_plot.hpp"
#include "programs/stats/plot_traces.hpp"
#include "programs/stats/stability_plot.hpp"
#include "programs/stats/stats_options.hpp"
#include "programs/stats/stats_text.hpp"

namespace {

// Messages go to stderr, so that a table, JSON or CSV sent to stdout can be piped without them.
void say(const std::string& line) {
    std::fprintf(stderr, "rivo-stats: %s\n", line.c_str());
}

// More readings than --max-readings allows: the run ends with this message.
struct TooManyReadings {
    std::string message;
};

// `given` tells whether the limit came from --max-readings or from the default: with 5000 and
// false the text reads "more than 5000 readings, the limit for this machine's memory
// (--max-readings 5000 by default)".
std::string readings_limit_text(const std::string& what, long long limit, bool given) {
    return what + ": more than " + std::to_string(limit) + " readings, the limit" +
           (given ? " --max-readings gives"
                  : " for this machine's memory (--max-readings " + std::to_string(limit) +
                        " by default)") +
           "; read a part of it with --from and --to, or give --max-readings N";
}

std::string utc_range(double first_s, double last_s) {
    return rivo::utc_iso8601(first_s) + " to " + rivo::utc_iso8601(last_s);
}

// Reads the logs into history, then the counter file if there is one, builds one document from
// them, draws the plots and writes the chosen format. Returns 0, or 1 after saying why;
// TooManyReadings and out-of-memory exceptions pass through to main.
int run(const rivo::stats::StatsOptions& options) {
    using namespace rivo;
    const long long max_readings = options.max_readings.value_or(stats::default_max_readings());

    // A large log's stretches and each tau's deviations on a core of their own, up to four
    // (the machine may be shared).
    const unsigned workers = std::clamp(std::thread::hardware_concurrency(), 1u, 4u);
    const bool counter_data = !options.counter_file.empty();
    // The log's reports as the phase plot draws them, gathered only when it is asked for.
    const bool log_trace = !counter_data && !options.plot_phase_file.empty();
    stats::LogTraceBuilder trace_builder;
    analysis::ReportHistory history;
    // A row dated later than now was written under a wrong clock (no real-time clock, a step
    // of NTP): set aside and counted, so that it cannot make a run of its own or a false gap.
    const double later_than_s =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
        60;
    long long future_rows = 0;
    // Stamps that go back or repeat (files given out of order, a clock stepped back) each
    // start a run: counted and said, since the runs then say little.
    long long stamped_back = 0;
    // Below any real stamp, so the first report kept does not count as going back.
    double previous_s = -std::numeric_limits<double>::infinity();
    double first_s = std::numeric_limits<double>::infinity(), last_s = -first_s;
    std::string reading_file;
    // Rows set aside or outside the range return before the limit is tested, so a narrow --from
    // and --to gets through a log with more rows than the limit.
    analysis::LogReader reader([&](const analysis::LoggedReport& report) {
        if (report.host_utc_s > later_than_s) {
            ++future_rows;
            return;
        }
        if (options.from_utc_s && report.host_utc_s < *options.from_utc_s) return;
        if (options.to_utc_s && report.host_utc_s > *options.to_utc_s) return;
        // Tested before the add, hence >=: a report arriving when history already holds the limit
        // throws. The exception passes out through read_logs, and the parallel reader joins its
        // threads before letting it go on.
        if (history.reports() >= max_readings)
            throw TooManyReadings{
                readings_limit_text(reading_file, max_readings, options.max_readings.has_value())};
        // Compared with the report kept just before, not the latest seen: stamps 100, 101, 101,
        // 99, 100 count two, the repeated 101 and the 99, as the last 100 is later than 99.
        if (report.host_utc_s <= previous_s) ++stamped_back;
        previous_s = report.host_utc_s;
        first_s = std::min(first_s, report.host_utc_s);
        last_s = std::max(last_s, report.host_utc_s);
        history.add(report);
        if (log_trace) trace_builder.add(report);
    });
    std::vector<std::string> logs = options.logs;
    // With a counter file, the log from --with-log takes the place of any others. Further down, an
    // empty logs means that no receiver log goes with the counter data.
    if (counter_data && !options.with_log.empty()) logs = {options.with_log};
    std::vector<std::string> notes;
    // The callback records each file's name before its first report arrives, so that
    // readings_limit_text can name the file that passed the limit.
    if (const std::string failure = stats::read_logs(
            logs, reader, notes, workers, [&](const std::string& shown) { reading_file = shown; });
        !failure.empty()) {
        say(failure);
        return 1;
    }
    for (const std::string& note : notes) say(note);
    if (future_rows > 0) {
        say(std::to_string(future_rows) + (future_rows == 1 ? " row is" : " rows are") +
            " dated later than now and set aside");
    }
    if (stamped_back > 0) {
        say(std::to_string(stamped_back) +
            (stamped_back == 1 ? " reading is stamped" : " readings are stamped") +
            " no later than the one before; each starts a run (the logs out of order, or a "
            "clock stepped back?)");
    }
    if (!logs.empty() && history.reports() == 0) {
        say(reader.reports_read() == 0 ? "no reports in the logs given"
                                       : "no reports between --from and --to");
        return 1;
    }

    analysis::StabilityDocument document;
    const analysis::StabilityRequest request{options.run, options.multiples, workers};
    // Built for log input too, since later steps name it, but fed only when there is a counter
    // file; tau0_s and unit_s stand at 1 when not given.
    analysis::CounterSeries counter(options.counter_frequency ? analysis::CounterQuantity::frequency
                                                              : analysis::CounterQuantity::phase,
                                    options.tau0_s.value_or(1), options.unit_s.value_or(1));
    if (counter_data) {
        if (!logs.empty()) counter.mark_with(history);
        counter.keep_between(options.from_utc_s, options.to_utc_s);
        const std::string shown =
            options.counter_file == "-" ? "standard input" : options.counter_file;
        // Tested after a chunk is fed, hence > where the log callback has >=. The count can pass
        // the limit by what one chunk of read_file adds before this throws.
        const auto check_limit = [&] {
            if (counter.readings() > max_readings)
                throw TooManyReadings{
                    readings_limit_text(shown, max_readings, options.max_readings.has_value())};
        };
        if (const std::string failure = stats::read_file(
                options.counter_file,
                [&](std::string_view bytes) {
                    counter.feed(bytes);
                    check_limit();
                },
                "a counter file");
            !failure.empty()) {
            say(failure);
            return 1;
        }
        counter.end();
        // Once more, in case end() completes a last reading.
        check_limit();
        if (counter.readings() == 0) {
            say(shown + (counter.unreadable() > 0 ? ": no reading could be read"
                         : options.from_utc_s || options.to_utc_s
                             ? ": no reading between --from and --to"
                             : ": no reading in it"));
            return 1;
        }
        if ((options.from_utc_s || options.to_utc_s || !logs.empty()) && !counter.stamped()) {
            say(shown +
                ": its readings have no time stamps, which --from, --to and --with-log "
                "need");
            return 1;
        }
        if (!logs.empty() && counter.stamped()) {
            const auto& runs = counter.runs();
            double counter_first = std::numeric_limits<double>::infinity();
            double counter_last = -counter_first;
            for (const analysis::CounterRun& r : runs) {
                counter_first = std::min(counter_first, r.start_s);
                counter_last = std::max(counter_last, r.end_s);
            }
            // first_s and last_s are finite here, since logs without a kept report ended the run
            // above. A counter range of 100 to 200 against reports from 300 to 400 is told; ranges
            // that share one instant are not. It is only a notice, and the run goes on.
            if (counter_last < first_s || counter_first > last_s) {
                say(shown + "'s readings (" + utc_range(counter_first, counter_last) +
                    ") and the log's reports (" + utc_range(first_s, last_s) +
                    ") do not overlap: no reading's stretch is known");
            }
        }
        document = analysis::counter_stability_document(counter, logs.empty() ? nullptr : &history,
                                                        request);
        if (counter.first_unreadable_line()) {
            document.first_unreadable =
                analysis::UnreadableRow{shown, *counter.first_unreadable_line(),
                                        "not a reading (nor a time stamp and one)"};
        }
    } else {
        document = analysis::stability_document(history, request);
        document.unreadable_rows = reader.unreadable_rows();
        document.first_unreadable = reader.first_unreadable();
    }
    if (!document.error.empty()) {
        say(document.error);
        return 1;
    }

    // The plots first: a file that cannot be written ends the run before any table.
    if (!options.plot_file.empty()) {
        if (const std::string failure = stats::draw_stability_plot(document, options.plot_file);
            !failure.empty()) {
            say(failure);
            return 1;
        }
    }
    if (!options.plot_phase_file.empty()) {
        // The builder was fed only under log_trace, the same condition that leads to its branch
        // here. trace() is called on it as an rvalue, so it must not be used afterwards.
        const stats::PhaseTrace trace =
            counter_data ? stats::counter_trace(counter, logs.empty() ? nullptr : &history)
                         : std::move(trace_builder).trace(history);
        if (const std::string failure = stats::draw_phase_plot(trace, options.plot_phase_file);
            !failure.empty()) {
            say(failure);
            return 1;
        }
    }

    std::string out;
    switch (options.format) {
        case stats::Format::table:
            out = stats::stability_tables(document, options.wide);
            break;
        case stats::Format::json:
            out = analysis::stability_json(document);
            break;
        case stats::Format::csv:
            if (!options.csv_dir.empty()) {
                // The tables go to files and `out` stays empty, so no table is written to stdout.
                if (const std::string failure = stats::write_csv_folder(document, options.csv_dir);
                    !failure.empty()) {
                    say(failure);
                    return 1;
                }
                break;
            }
            const stats::CsvTable& table = *stats::find_csv_table(options.csv_table);
            // The folder form leaves lock tables out without a word; one asked for by name is an
            // error instead.
            if (table.of_lock && !stats::has_lock_history(document)) {
                say("--csv " + std::string(table.name) +
                    ": a counter's data alone has no lock history; give the receiver's log "
                    "with --with-log");
                return 1;
            }
            out = table.write(document);
            break;
    }
    // The count written is not tested here: a failed write sets the stream's error flag, which
    // ferror reads at the end.
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (const auto& first = reader.first_unreadable()) {
        const bool one = reader.unreadable_rows() == 1;
        say(std::to_string(reader.unreadable_rows()) + (one ? " row" : " rows") +
            " could not be read and " + (one ? "was" : "were") + " skipped; the first: " +
            first->file + " line " + std::to_string(first->line) + ": " + first->why);
    }
    // Without counter data the document's first unreadable row is the reader's own, already told
    // just above; hence the test on counter_data.
    if (counter_data && document.first_unreadable) {
        const auto& first = *document.first_unreadable;
        const bool one = counter.unreadable() == 1;
        say(std::to_string(counter.unreadable()) + (one ? " line" : " lines") +
            " could not be read and " +
            (one ? "was taken as a missing reading" : "were taken as missing readings") +
            "; the first: " + first.file + " line " + std::to_string(first.line) + ": " +
            first.why);
    }
    // The flush forces out what is still buffered, so that a full disk gives status 1 rather than
    // a cut table and status 0.
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        say("cannot write the output");
        return 1;
    }
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    using namespace rivo;
    set_program_name("rivo-stats");
    const std::vector<std::string> args(argv + 1, argv + argc);
    const stats::StatsCommandLine command_line = stats::parse_stats_options(args);
    // run is false when there is nothing to compute: a nonzero status sends the usage error to
    // stderr, while a zero one sends the text the options asked for to stdout.
    if (!command_line.run) {
        if (command_line.exit_status != 0) {
            std::fputs(usage_error_text("rivo-stats", command_line.error).c_str(), stderr);
        } else {
            std::fputs(command_line.output.c_str(), stdout);
        }
        return command_line.exit_status;
    }
    try {
        return run(command_line.options);
    } catch (const TooManyReadings& too_many) {
        say(too_many.message);
    } catch (const std::bad_alloc&) {
        say("out of memory: the input needs more than this machine (or its limit on this "
            "process's memory) gives; read a part of it with --from and --to");
    } catch (const std::length_error&) {
        // Thrown when a container is asked to grow past its max_size; no allocation was tried, so
        // the bad_alloc handler does not see it.
        say("out of memory: the input needs more than this program can hold");
    }
    return 1;
}
