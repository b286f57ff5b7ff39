/*
 * Checks the text parameters of a history request and renders the held reports as one JSON
 * document. parse_history_query turns the text into a HistoryQuery or a reason for refusal;
 * history_json then fills in missing ends from the view, sorts complete reports into equal time
 * buckets in one pass, and writes the buckets out as parallel columns. The pass relies on the view
 * being in time order. Non-finite values stay out of the figures, and a series with no finite
 * value in a bucket comes out as null.
 */
#include "web/history_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "base/json_writer.hpp"
#include "base/utc_time.hpp"

namespace rivo::web {

namespace {

// A plain number must use up the whole text. "2024-01-01" reads as 2024 and stops at the dash, so
// it falls through to the calendar parser, as do "inf" and "nan".
std::optional<double> parse_time(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && std::isfinite(value))
        return value;
    return parse_utc_time(text);
}

// The series of a bucket, in the order of kSeriesNames.
constexpr std::size_t kSeries = 6;
// values_of must return its values in this same order, since the two are matched by index alone.
constexpr const char* kSeriesNames[kSeries] = {
    "pps_offset_ns", "pps_offset_smoothed_ns", "efc", "tracked", "in_view", "lock_code"};

// An in_view of 255 stands for no value: as NaN it is left out of the bucket's figures instead of
// drawing a false peak.
std::array<double, kSeries> values_of(const HistoryRecord& r) {
    return {r.pps_ns,
            r.pps_smoothed_ns,
            r.efc,
            r.tracked,
            r.in_view == 255 ? std::numeric_limits<double>::quiet_NaN() : r.in_view,
            static_cast<double>(r.lock_code)};
}

struct Bucket {
    // count is the complete reports in the bucket; finite, for each series, is how many of them
    // had a usable value and is the mean's divisor.
    long long count = 0;
    double time_sum = 0;
    std::array<double, kSeries> min, max, sum{};
    std::array<long long, kSeries> finite{};
    Bucket() {
        // Starting at the opposite infinities lets the first finite value replace both min and max
        // without a special case.
        min.fill(std::numeric_limits<double>::infinity());
        max.fill(-std::numeric_limits<double>::infinity());
    }
};

// Milliseconds, as the data log keeps them.
double log_time(double utc_s) {
    // Rounds to the nearest thousandth: 12.3456 becomes 12345.6, then 12346.1 with the half added,
    // floored to 12346 and written as 12.346.
    return std::floor(utc_s * 1000 + 0.5) / 1000;
}

}  // namespace

std::optional<HistoryQuery> parse_history_query(std::string_view from, std::string_view to,
                                                std::string_view points, std::string& why) {
    HistoryQuery query;
    if (!from.empty()) {
        query.from_s = parse_time(from);
        if (!query.from_s) {
            why = "from is not seconds since 1970 or an ISO 8601 time";
            return {};
        }
    }
    if (!to.empty()) {
        query.to_s = parse_time(to);
        if (!query.to_s) {
            why = "to is not seconds since 1970 or an ISO 8601 time";
            return {};
        }
    }
    // Checked only when both ends are given, as a missing one is not known until the view is at
    // hand. Equal ends are accepted and mean one instant.
    if (query.from_s && query.to_s && *query.to_s < *query.from_s) {
        why = "to is before from";
        return {};
    }
    if (!points.empty()) {
        int n = 0;
        // The end check refuses "10.5", which would otherwise read as 10; a number too large for
        // int comes back as an error and is refused too.
        const auto [end, error] = std::from_chars(points.data(), points.data() + points.size(), n);
        if (error != std::errc() || end != points.data() + points.size() || n < 1 ||
            n > HistoryQuery::kMostPoints) {
            why = "points is not a whole number from 1 to " +
                  std::to_string(HistoryQuery::kMostPoints);
            return {};
        }
        query.points = n;
    }
    return query;
}

std::string history_json(const HistoryView& view, const HistoryQuery& query, bool past_done,
                         double span_s) {
    const bool held = !view.empty();
    // With nothing held, both ends fall back to 0 and the document is still written, with null for
    // oldest and newest and empty columns.
    const double oldest = held ? view[0].utc_s : 0;
    const double newest = held ? view[view.size() - 1].utc_s : 0;
    const double from = query.from_s.value_or(oldest);
    // A range that ends before it begins (only `to` given, before the oldest report) holds
    // nothing: it is taken as the one instant `from`.
    const double to = std::max(from, query.to_s.value_or(newest));
    // For from 0, to 10 and 5 points the width is 2: a report at 7 has place 3.5 and goes to
    // bucket 3, while one at 10 has place 5 and is brought back to bucket 4. The query's points
    // must be at least 1, which parse_history_query sees to.
    const double width = (to - from) / query.points;

    std::vector<Bucket> buckets(static_cast<std::size_t>(query.points));
    const std::size_t first = held ? view.lower_bound(from) : 0;
    for (std::size_t i = first; i < view.size(); ++i) {
        const HistoryRecord& r = view[i];
        if (r.utc_s > to) break;
        if (!r.complete) continue;
        // When both ends are the same instant the width is 0, and dividing by it is avoided by
        // using the first bucket.
        double place = width > 0 ? (r.utc_s - from) / width : 0;
        // Range-checked before it becomes an index: the last bucket is closed at `to`.
        if (!(place >= 0)) place = 0;
        if (place > query.points - 1) place = query.points - 1;
        Bucket& b = buckets[static_cast<std::size_t>(place)];
        ++b.count;
        // Summed as offsets from the start, because sums of full epoch seconds would lose the fine
        // digits. Reports at 101 and 104 with from at 100 add up to 5, giving t = 102.5, the
        // reports' mean time and not the bucket's middle.
        b.time_sum += r.utc_s - from;
        const auto values = values_of(r);
        for (std::size_t s = 0; s < kSeries; ++s) {
            const double v = values[s];
            // A single NaN added to the sum would make the whole bucket's mean NaN.
            if (!std::isfinite(v)) continue;
            if (v < b.min[s]) b.min[s] = v;
            if (v > b.max[s]) b.max[s] = v;
            b.sum[s] += v;
            ++b.finite[s];
        }
    }

    JsonWriter json;
    json.reserve(256 + buckets.size() * 200);
    json.open_object();
    json.key("from");
    json.number(log_time(from));
    json.key("to");
    json.number(log_time(to));
    json.key("points");
    json.whole(query.points);
    json.key("bucket_s");
    json.number(width);
    json.key("held");
    json.open_object();
    json.key("reports");
    // Counts incomplete reports as well, so it can exceed the total of the count column even over
    // the full range.
    json.whole(static_cast<long long>(view.size()));
    json.key("oldest");
    if (held)
        json.number(log_time(oldest));
    else
        json.null();
    json.key("newest");
    if (held)
        json.number(log_time(newest));
    else
        json.null();
    json.key("span_s");
    json.number(span_s);
    json.key("log_read");
    json.boolean(past_done);
    // Rows kept out of the history, by why: dated later than now, before the span, or stamped
    // while the host clock had stepped away and came back.
    json.key("set_aside");
    json.open_object();
    json.key("future");
    json.whole(view.set_aside().future);
    json.key("too_old");
    json.whole(view.set_aside().too_old);
    json.key("clock_step");
    json.whole(view.set_aside().clock_step);
    json.close_object();
    json.close_object();

    // Only buckets with reports in them, as columns.
    auto column = [&](const char* name, auto value_of) {
        json.key(name);
        json.open_array();
        for (const Bucket& b : buckets) {
            // Each column skips the same buckets, so entry k of t, count and every series belongs
            // to the same bucket. That is why a missing figure has to be null and not left out.
            if (b.count > 0) value_of(b);
        }
        json.close_array();
    };
    column("t", [&](const Bucket& b) { json.number(log_time(from + b.time_sum / b.count)); });
    column("count", [&](const Bucket& b) { json.whole(b.count); });
    json.key("series");
    json.open_object();
    for (std::size_t s = 0; s < kSeries; ++s) {
        json.key(kSeriesNames[s]);
        json.open_object();
        const auto finite_or_null = [&](const Bucket& b, double value) {
            if (b.finite[s] > 0)
                json.number(value);
            else
                json.null();
        };
        column("min", [&](const Bucket& b) { finite_or_null(b, b.min[s]); });
        column("max", [&](const Bucket& b) { finite_or_null(b, b.max[s]); });
        column("mean", [&](const Bucket& b) {
            // The mean is worked out before finite_or_null looks at the count, so the divisor is
            // held at 1 or more; the result is dropped for null when there were no values.
            finite_or_null(b, b.sum[s] / static_cast<double>(std::max(b.finite[s], 1LL)));
        });
        json.close_object();
    }
    json.close_object();
    json.close_object();
    return json.take() + "\n";
}

}  // namespace rivo::web
