#include "web/history_json.hpp"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "analysis/utc_time.hpp"

namespace rivo::outputs {

namespace {

std::optional<double> parse_time(std::string_view text) {
    double value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error == std::errc() && end == text.data() + text.size() && std::isfinite(value))
        return value;
    return analysis::parse_utc_time(text);
}

// The series of a bucket, in the order of kSeriesNames.
constexpr std::size_t kSeries = 6;
constexpr const char* kSeriesNames[kSeries] = {
    "pps_offset_ns", "pps_offset_smoothed_ns", "efc", "tracked", "in_view", "lock_code"};

std::array<double, kSeries> values_of(const HistoryRecord& r) {
    return {r.pps_ns,
            r.pps_smoothed_ns,
            r.efc,
            r.tracked,
            r.in_view == 255 ? std::numeric_limits<double>::quiet_NaN() : r.in_view,
            static_cast<double>(r.lock_code)};
}

struct Bucket {
    long long count = 0;
    double time_sum = 0;
    std::array<double, kSeries> min, max, sum{};
    std::array<long long, kSeries> finite{};
    Bucket() {
        min.fill(std::numeric_limits<double>::infinity());
        max.fill(-std::numeric_limits<double>::infinity());
    }
};

void put(std::string& out, double value) {
    if (!std::isfinite(value)) {
        out += "null";
        return;
    }
    char text[32];
    const auto [end, error] = std::to_chars(text, text + sizeof text, value);
    out.append(text, error == std::errc() ? end : text);
}

void put_time(std::string& out, double utc_s) {
    // Milliseconds, as the data log keeps them.
    put(out, std::floor(utc_s * 1000 + 0.5) / 1000);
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
    if (query.from_s && query.to_s && *query.to_s < *query.from_s) {
        why = "to is before from";
        return {};
    }
    if (!points.empty()) {
        int n = 0;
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
    const double oldest = held ? view[0].utc_s : 0;
    const double newest = held ? view[view.size() - 1].utc_s : 0;
    const double from = query.from_s.value_or(oldest);
    // A range that ends before it begins (only `to` given, before the oldest report) holds
    // nothing: it is taken as the one instant `from`.
    const double to = std::max(from, query.to_s.value_or(newest));
    const double width = (to - from) / query.points;

    std::vector<Bucket> buckets(static_cast<std::size_t>(query.points));
    const std::size_t first = held ? view.lower_bound(from) : 0;
    for (std::size_t i = first; i < view.size(); ++i) {
        const HistoryRecord& r = view[i];
        if (r.utc_s > to) break;
        if (!r.complete) continue;
        double place = width > 0 ? (r.utc_s - from) / width : 0;
        // Range-checked before it becomes an index: the last bucket is closed at `to`.
        if (!(place >= 0)) place = 0;
        if (place > query.points - 1) place = query.points - 1;
        Bucket& b = buckets[static_cast<std::size_t>(place)];
        ++b.count;
        b.time_sum += r.utc_s - from;
        const auto values = values_of(r);
        for (std::size_t s = 0; s < kSeries; ++s) {
            const double v = values[s];
            if (!std::isfinite(v)) continue;
            if (v < b.min[s]) b.min[s] = v;
            if (v > b.max[s]) b.max[s] = v;
            b.sum[s] += v;
            ++b.finite[s];
        }
    }

    std::string out;
    out.reserve(256 + buckets.size() * 200);
    out += "{\"from\":";
    put_time(out, from);
    out += ",\"to\":";
    put_time(out, to);
    out += ",\"points\":" + std::to_string(query.points) + ",\"bucket_s\":";
    put(out, width);
    out += ",\"held\":{\"reports\":" + std::to_string(view.size()) + ",\"oldest\":";
    if (held)
        put_time(out, oldest);
    else
        out += "null";
    out += ",\"newest\":";
    if (held)
        put_time(out, newest);
    else
        out += "null";
    out += ",\"span_s\":";
    put(out, span_s);
    out += std::string(",\"log_read\":") + (past_done ? "true" : "false");
    // Rows kept out of the history, by why: dated later than now, or before the span.
    out += ",\"set_aside\":{\"future\":" + std::to_string(view.set_aside().future) +
           ",\"too_old\":" + std::to_string(view.set_aside().too_old) + "}}";

    // Only buckets with reports in them, as columns; each column after the first of its
    // object (comma) follows a comma.
    auto column = [&](const char* name, bool comma, auto value_of) {
        if (comma) out += ',';
        out += '"';
        out += name;
        out += "\":[";
        bool first_value = true;
        for (const Bucket& b : buckets) {
            if (b.count == 0) continue;
            if (!first_value) out += ',';
            first_value = false;
            value_of(b);
        }
        out += ']';
    };
    column("t", true, [&](const Bucket& b) { put_time(out, from + b.time_sum / b.count); });
    column("count", true, [&](const Bucket& b) { out += std::to_string(b.count); });
    out += ",\"series\":{";
    for (std::size_t s = 0; s < kSeries; ++s) {
        if (s > 0) out += ',';
        out += '"';
        out += kSeriesNames[s];
        out += "\":{";
        const auto finite_or_null = [&](const Bucket& b, double value) {
            put(out, b.finite[s] > 0 ? value : std::numeric_limits<double>::quiet_NaN());
        };
        column("min", false, [&](const Bucket& b) { finite_or_null(b, b.min[s]); });
        column("max", true, [&](const Bucket& b) { finite_or_null(b, b.max[s]); });
        column("mean", true, [&](const Bucket& b) {
            finite_or_null(b, b.sum[s] / static_cast<double>(std::max(b.finite[s], 1LL)));
        });
        out += '}';
    }
    out += "}}\n";
    return out;
}

}  // namespace rivo::outputs
