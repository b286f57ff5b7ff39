#include <cmath>
#include <cstdio>

#include "analysis/stability.hpp"
#include "analysis/utc_time.hpp"

namespace rivo::analysis {

namespace {

// A JSON document written as it goes; commas are placed by remembering whether a value
// already stands in the object or array being written.
class JsonWriter {
  public:
    std::string text;

    void open(char bracket) {
        comma();
        text += bracket;
        first_ = true;
    }
    void close(char bracket) {
        text += bracket;
        first_ = false;
    }
    void key(const char* name) {
        comma();
        quoted(name);
        text += ':';
        first_ = true;  // the value follows without a comma
    }
    void number(double value) {
        comma();
        if (!std::isfinite(value)) {
            text += "null";
            return;
        }
        char digits[32];
        std::snprintf(digits, sizeof digits, "%.10g", value);
        text += digits;
    }
    void whole(long long value) {
        comma();
        text += std::to_string(value);
    }
    void boolean(bool value) {
        comma();
        text += value ? "true" : "false";
    }
    void null() {
        comma();
        text += "null";
    }
    void string(std::string_view value) {
        comma();
        quoted(value);
    }
    void time(double utc_s) { string(utc_iso8601(utc_s)); }

  private:
    void quoted(std::string_view value) {
        text += '"';
        for (const char c : value) {
            const auto byte = static_cast<unsigned char>(c);
            if (c == '"' || c == '\\') {
                text += '\\';
                text += c;
            } else if (byte < 0x20 || byte >= 0x7f) {
                // Bytes beyond ASCII (a file name need not be UTF-8) are taken as Latin-1, so
                // the document stays valid whatever they are.
                char escaped[8];
                std::snprintf(escaped, sizeof escaped, "\\u%04x", byte);
                text += escaped;
            } else {
                text += c;
            }
        }
        text += '"';
    }
    void comma() {
        if (!first_) text += ',';
        first_ = false;
    }
    bool first_ = true;
};

void write_value(JsonWriter& json, const char* name, const DeviationValue& v) {
    json.key(name);
    json.number(v.value);
    json.key((std::string(name) + "_lo").c_str());
    json.number(v.low);
    json.key((std::string(name) + "_hi").c_str());
    json.number(v.high);
    json.key((std::string(name) + "_n").c_str());
    json.whole(v.terms);
    json.key((std::string(name) + "_edf").c_str());
    json.number(v.dof);
}

void write_deviations(JsonWriter& json, const std::vector<DeviationRow>& deviations) {
    json.key("deviations");
    json.open('[');
    for (const DeviationRow& row : deviations) {
        json.open('{');
        json.key("tau_s");
        json.number(row.tau_s);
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
        json.number(row.mtie_s);
        json.key("tie_rms_s");
        json.number(row.tie_rms_s);
        json.key("noise");
        json.string(noise_name(row.noise));
        json.key("noise_identified");
        json.boolean(row.noise_identified);
        json.close('}');
    }
    json.close(']');
}

// A counter's data beside the receiver's log: the longest locked and holdover runs' tables.
void write_stretches(JsonWriter& json, const StabilityDocument& doc) {
    json.key("stretches");
    json.open('[');
    for (const StretchDeviations& stretch : doc.stretches) {
        json.open('{');
        json.key("stretch");
        json.string(stretch_name(stretch.stretch));
        json.key("run");
        json.whole(static_cast<long long>(stretch.run));
        write_deviations(json, stretch.deviations);
        json.close('}');
    }
    json.close(']');
}

void write_holdovers(JsonWriter& json, const StabilityDocument& doc) {
    json.key("holdovers");
    json.open('[');
    for (const Holdover& h : doc.holdovers) {
        json.open('{');
        json.key("start");
        json.time(h.start_utc_s);
        json.key("end");
        json.time(h.end_utc_s);
        json.key("duration_s");
        json.number(h.duration_s());
        json.key("open");
        json.boolean(h.open);
        json.key("states");
        json.open('[');
        for (const int code : h.states) json.string(lock_word(code));
        json.close(']');
        json.key("efc_entry");
        json.number(h.efc_entry);
        json.key("efc_exit");
        json.number(h.efc_exit);
        // An episode still going has no relock yet, so nothing after it.
        const auto after_relock = [&](const char* key, double value) {
            json.key(key);
            if (h.open) {
                json.null();
            } else {
                json.number(value);
            }
        };
        after_relock("pps_after_ns", h.pps_after_ns);
        after_relock("pps_max_after_ns", h.pps_max_after_ns);
        after_relock("after_window_s", h.after_window_s);
        json.key("began_before");
        json.boolean(h.began_before);
        json.close('}');
    }
    json.close(']');
}

void write_lock(JsonWriter& json, const LockSummary& lock) {
    json.key("lock");
    json.open('{');
    json.key("locked_fraction");
    json.number(lock.locked_fraction());
    json.key("losses");
    json.whole(lock.losses);
    json.key("longest_lock_s");
    json.number(lock.longest_lock_s);
    json.key("seconds_by_state");
    json.open('{');
    for (int code = kHighestLockCode; code >= 0; --code) {
        json.key(lock_key(code));
        json.number(lock.seconds_by_state[static_cast<std::size_t>(code)]);
    }
    json.close('}');
    json.key("total_s");
    json.number(lock.total_s());
    json.close('}');
}

}  // namespace

std::string stability_json(const StabilityDocument& doc) {
    JsonWriter json;
    json.open('{');
    json.key("measures");
    json.string(doc.measures);
    json.key("source");
    json.string(doc.source);
    json.key("tau0_s");
    json.number(doc.tau0_s);
    json.key("runs");
    json.open('[');
    for (std::size_t i = 0; i < doc.runs.size(); ++i) {
        const Run& run = doc.runs[i];
        // A counter's readings without time stamps have no times.
        const auto time_or_null = [&](double utc_s) {
            if (std::isfinite(utc_s))
                json.time(utc_s);
            else
                json.null();
        };
        json.open('{');
        json.key("start");
        time_or_null(run.start_utc_s);
        json.key("end");
        time_or_null(run.end_utc_s);
        json.key("reports");
        json.whole(run.reports);
        json.key("update_interval_s");
        json.number(run.update_interval_s);
        json.key("span_s");
        json.number(run.end_utc_s - run.start_utc_s);
        if (i < doc.run_stretches.size()) {
            json.key("stretch");
            json.string(stretch_name(doc.run_stretches[i]));
        }
        json.close('}');
    }
    json.close(']');
    json.key("run");
    if (doc.run)
        json.whole(static_cast<long long>(*doc.run));
    else
        json.null();
    write_deviations(json, doc.deviations);
    write_stretches(json, doc);
    json.key("multiples_too_long");
    json.open('[');
    for (const std::size_t m : doc.multiples_too_long) json.whole(static_cast<long long>(m));
    json.close(']');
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
        json.open('{');
        json.key("file");
        json.string(doc.first_unreadable->file);
        json.key("line");
        json.whole(doc.first_unreadable->line);
        json.key("why");
        json.string(doc.first_unreadable->why);
        json.close('}');
    } else {
        json.null();
    }
    json.close('}');
    return json.text + "\n";
}

std::string stability_json(const ReportHistory& history, const StabilityRequest& request) {
    return stability_json(stability_document(history, request));
}

}  // namespace rivo::analysis
