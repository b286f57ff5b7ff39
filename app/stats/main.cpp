// rivo-stats: stability, holdover and lock history from rivo-monitor's data logs (see --help).
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

#include "analysis/log_reader.hpp"
#include "analysis/report_history.hpp"
#include "analysis/stability.hpp"
#include "app/stats/log_files.hpp"
#include "app/stats/stats_options.hpp"
#include "app/stats/stats_text.hpp"
#include "base/command_line.hpp"

namespace {

void say(const std::string& line) {
    std::fprintf(stderr, "rivo-stats: %s\n", line.c_str());
}

}  // namespace

int main(int argc, char** argv) {
    using namespace rivo;
    set_program_name("rivo-stats");
    const std::vector<std::string> args(argv + 1, argv + argc);
    const stats::StatsCommandLine command_line = stats::parse_stats_options(args);
    if (!command_line.run) {
        if (command_line.exit_status != 0) {
            std::fputs(usage_error_text("rivo-stats", command_line.error).c_str(), stderr);
        } else {
            std::fputs(command_line.output.c_str(), stdout);
        }
        return command_line.exit_status;
    }
    const stats::StatsOptions& options = command_line.options;

    analysis::ReportHistory history;
    // A row dated later than now was written under a wrong clock (no real-time clock, a step
    // of NTP): set aside and counted, so that it cannot make a run of its own or a false gap.
    const double later_than_s =
        std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count() +
        60;
    long long future_rows = 0;
    analysis::LogReader reader([&](const analysis::LoggedReport& report) {
        if (report.host_utc_s > later_than_s) {
            ++future_rows;
            return;
        }
        if (options.from_utc_s && report.host_utc_s < *options.from_utc_s) return;
        if (options.to_utc_s && report.host_utc_s > *options.to_utc_s) return;
        history.add(report);
    });
    std::vector<std::string> notes;
    if (const std::string failure = stats::read_logs(options.logs, reader, notes);
        !failure.empty()) {
        say(failure);
        return 1;
    }
    for (const std::string& note : notes) say(note);
    if (future_rows > 0) {
        say(std::to_string(future_rows) + (future_rows == 1 ? " row is" : " rows are") +
            " dated later than now and set aside");
    }
    if (history.reports() == 0) {
        say(reader.reports_read() == 0 ? "no reports in the logs given"
                                       : "no reports between --from and --to");
        return 1;
    }

    analysis::StabilityDocument document =
        analysis::stability_document(history, {options.run, options.multiples});
    if (!document.error.empty()) {
        say(document.error);
        return 1;
    }
    document.unreadable_rows = reader.unreadable_rows();
    document.first_unreadable = reader.first_unreadable();

    std::string out;
    switch (options.format) {
        case stats::Format::table:
            out = stats::stability_tables(document);
            break;
        case stats::Format::json:
            out = analysis::stability_json(document);
            break;
        case stats::Format::csv:
            out = stats::deviation_csv(document);
            break;
    }
    std::fwrite(out.data(), 1, out.size(), stdout);
    if (const auto& first = reader.first_unreadable()) {
        say(std::to_string(reader.unreadable_rows()) + " row" +
            (reader.unreadable_rows() == 1 ? "" : "s") +
            " could not be read and were skipped; the first: " + first->file + " line " +
            std::to_string(first->line) + ": " + first->why);
    }
    if (std::fflush(stdout) != 0 || std::ferror(stdout)) {
        say("cannot write the output");
        return 1;
    }
    return 0;
}
