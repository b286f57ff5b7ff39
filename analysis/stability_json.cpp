#include <cmath>

#include "analysis/stability.hpp"
#include "base/json_writer.hpp"
#include "base/utc_time.hpp"

namespace rivo::analysis {

namespace {

// Ten significant digits: more than any of these figures holds, and the document stays
// readable.
constexpr int kDigits = 10;

void time(JsonWriter& json, double utc_s) {
    json.string(utc_iso8601(utc_s));
}

void write_value(JsonWriter& json, const char* name, const DeviationValue& v) {
    json.key(name);
    json.number(v.value, kDigits);
    json.key((std::string(name) + "_lo").c_str());
    json.number(v.low, kDigits);
    json.key((std::string(name) + "_hi").c_str());
    json.number(v.high, kDigits);
    json.key((std::string(name) + "_lo95").c_str());
    json.number(v.low95, kDigits);
    json.key((std::string(name) + "_hi95").c_str());
    json.number(v.high95, kDigits);
    json.key((std::string(name) + "_n").c_str());
    json.whole(v.terms);
    json.key((std::string(name) + "_edf").c_str());
    json.number(v.dof, kDigits);
}

void write_deviations(JsonWriter& json, const std::vector<DeviationRow>& deviations) {
    json.key("deviations");
    json.open_array();
    for (const DeviationRow& row : deviations) {
        json.open_object();
        json.key("tau_s");
        json.number(row.tau_s, kDigits);
        json.key("m");
        json.whole(static_cast<long long>(row.m));
        json.key("n");
        json.whole(row.adev.terms);
        write_value(json, "adev", row.adev);
        write_value(json, "mdev", row.mdev);
        write_value(json, "tdev", row.tdev);
        write_value(json, "hdev", row.hdev);
        write_value(json, "totdev", row.totdev);
        json.key("mtie_s");
        json.number(row.mtie_s, kDigits);
        json.key("tie_rms_s");
        json.number(row.tie_rms_s, kDigits);
        json.key("noise");
        json.string(noise_name(row.noise));
        json.key("noise_identified");
        json.boolean(row.noise_identified);
        json.close_object();
    }
    json.close_array();
}

// A counter's data beside the receiver's log: the longest locked and holdover runs' tables.
void write_stretches(JsonWriter& json, const StabilityDocument& doc) {
    json.key("stretches");
    json.open_array();
    for (const StretchDeviations& stretch : doc.stretches) {
        json.open_object();
        json.key("stretch");
        json.string(stretch_name(stretch.stretch));
        json.key("run");
        json.whole(static_cast<long long>(stretch.run));
        write_deviations(json, stretch.deviations);
        json.close_object();
    }
    json.close_array();
}

void write_holdovers(JsonWriter& json, const StabilityDocument& doc) {
    json.key("holdovers");
    json.open_array();
    for (const Holdover& h : doc.holdovers) {
        json.open_object();
        json.key("start");
        time(json, h.start_utc_s);
        json.key("end");
        time(json, h.end_utc_s);
        json.key("duration_s");
        json.number(h.duration_s(), kDigits);
        json.key("open");
        json.boolean(h.open);
        json.key("states");
        json.open_array();
        for (const int code : h.states) json.string(lock_word(code));
        json.close_array();
        json.key("efc_entry");
        json.number(h.efc_entry, kDigits);
        json.key("efc_exit");
        json.number(h.efc_exit, kDigits);
        // An episode still going has no relock yet, so nothing after it.
        const auto after_relock = [&](const char* key, double value) {
            json.key(key);
            if (h.open) {
                json.null();
            } else {
                json.number(value, kDigits);
            }
        };
        after_relock("pps_after_ns", h.pps_after_ns);
        after_relock("pps_max_after_ns", h.pps_max_after_ns);
        after_relock("after_window_s", h.after_window_s);
        json.key("began_before");
        json.boolean(h.began_before);
        json.close_object();
    }
    json.close_array();
}

void write_lock(JsonWriter& json, const LockSummary& lock) {
    json.key("lock");
    json.open_object();
    json.key("locked_fraction");
    json.number(lock.locked_fraction(), kDigits);
    json.key("losses");
    json.whole(lock.losses);
    json.key("longest_lock_s");
    json.number(lock.longest_lock_s, kDigits);
    json.key("seconds_by_state");
    json.open_object();
    for (int code = kHighestLockCode; code >= 0; --code) {
        json.key(lock_key(code));
        json.number(lock.seconds_by_state[static_cast<std::size_t>(code)], kDigits);
    }
    json.close_object();
    json.key("total_s");
    json.number(lock.total_s(), kDigits);
    json.close_object();
}

}  // namespace

std::string stability_json(const StabilityDocument& doc) {
    JsonWriter json;
    json.open_object();
    json.key("measures");
    json.string(doc.measures);
    json.key("source");
    json.string(doc.source);
    json.key("tau0_s");
    json.number(doc.tau0_s, kDigits);
    json.key("runs");
    json.open_array();
    for (std::size_t i = 0; i < doc.runs.size(); ++i) {
        const Run& run = doc.runs[i];
        // A counter's readings without time stamps have no times.
        const auto time_or_null = [&](double utc_s) {
            if (std::isfinite(utc_s))
                time(json, utc_s);
            else
                json.null();
        };
        json.open_object();
        json.key("start");
        time_or_null(run.start_utc_s);
        json.key("end");
        time_or_null(run.end_utc_s);
        json.key("reports");
        json.whole(run.reports);
        json.key("update_interval_s");
        json.number(run.update_interval_s, kDigits);
        json.key("span_s");
        json.number(run.end_utc_s - run.start_utc_s, kDigits);
        if (i < doc.run_stretches.size()) {
            json.key("stretch");
            json.string(stretch_name(doc.run_stretches[i]));
        }
        json.close_object();
    }
    json.close_array();
    json.key("run");
    if (doc.run)
        json.whole(static_cast<long long>(*doc.run));
    else
        json.null();
    write_deviations(json, doc.deviations);
    write_stretches(json, doc);
    json.key("multiples_too_long");
    json.open_array();
    for (const std::size_t m : doc.multiples_too_long) json.whole(static_cast<long long>(m));
    json.close_array();
    json.key("note");
    if (doc.note.empty())
        json.null();
    else
        json.string(doc.note);
    write_holdovers(json, doc);
    write_lock(json, doc.lock);
    json.key("reports");
    json.whole(doc.reports);
    json.key("incomplete_reports");
    json.whole(doc.incomplete_reports);
    json.key("unreadable_rows");
    json.whole(doc.unreadable_rows);
    json.key("missing_readings");
    json.whole(doc.missing_readings);
    json.key("first_unreadable");
    if (doc.first_unreadable) {
        json.open_object();
        json.key("file");
        json.string(doc.first_unreadable->file);
        json.key("line");
        json.whole(doc.first_unreadable->line);
        json.key("why");
        json.string(doc.first_unreadable->why);
        json.close_object();
    } else {
        json.null();
    }
    json.close_object();
    return json.take() + "\n";
}

std::string stability_json(const ReportHistory& history, const StabilityRequest& request) {
    return stability_json(stability_document(history, request));
}

}  // namespace rivo::analysis
