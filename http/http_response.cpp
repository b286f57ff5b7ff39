/*
 * Builds the text that goes ahead of an answer's body, and small plain-text answers.
 * plain_response() makes a whole response whose body repeats its status, and response_head() turns
 * a response into its status line and fields; both take their wording from reason_phrase().
 * Nothing is sent here and no state is kept: the caller passes the time and the decision to keep
 * the connection.
 */
#include "http/http_response.hpp"

#include <algorithm>
#include <cstdio>

#include "base/utc_time.hpp"

namespace rivo::http {

namespace {

// "Sun, 06 Nov 1994 08:49:37 GMT", in English whatever the locale.
std::string http_date(std::time_t now) {
    // Indexed by utc.weekday, so 0 must be Sunday.
    static constexpr const char* kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    static constexpr const char* kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // Clipped first, so that no clock, however wrong, overflows the milliseconds.
    const long long seconds = std::clamp<long long>(now, 0, 253402300799);  // to 9999-12-31
    const CivilTime utc = civil_time(seconds * 1000);
    // The date takes 29 characters and a closing null, so 40 is enough.
    char date[40];
    std::snprintf(date, sizeof date, "%s, %02d %s %04d %02d:%02d:%02d GMT", kDays[utc.weekday],
                  utc.day, kMonths[utc.month - 1], utc.year, utc.hour, utc.minute, utc.second);
    return date;
}

}  // namespace

// The views point at string literals, so they stay valid for good.
std::string_view reason_phrase(int status) {
    switch (status) {
        case 200:
            return "OK";
        case 202:
            return "Accepted";
        case 400:
            return "Bad Request";
        case 401:
            return "Unauthorized";
        case 404:
            return "Not Found";
        case 403:
            return "Forbidden";
        case 405:
            return "Method Not Allowed";
        case 408:
            return "Request Timeout";
        case 413:
            return "Content Too Large";
        case 414:
            return "URI Too Long";
        case 431:
            return "Request Header Fields Too Large";
        case 500:
            return "Internal Server Error";
        case 503:
            return "Service Unavailable";
        case 505:
            return "HTTP Version Not Supported";
        default:
            return "Unknown";
    }
}

// Status 404 with no text gives "404 Not Found"; with the text "x" it gives "404 Not Found: x". A
// line feed ends both.
HttpResponse plain_response(int status, std::string_view text) {
    HttpResponse response;
    response.status = status;
    response.set_body(std::to_string(status) + " " + std::string(reason_phrase(status)) +
                          (text.empty() ? "" : ": ") + std::string(text) + "\n",
                      "text/plain; charset=utf-8");
    return response;
}

std::string response_head(const HttpResponse& response, int minor_version, bool keep_alive,
                          std::time_t now) {
    // The status line says HTTP/1.1 to an HTTP/1.0 client too; minor_version only decides the
    // Connection field.
    std::string head = "HTTP/1.1 " + std::to_string(response.status) + " " +
                       std::string(reason_phrase(response.status)) + "\r\n";
    const auto field = [&head](std::string_view name, std::string_view value) {
        head.append(name).append(": ").append(value).append("\r\n");
    };
    field("Date", http_date(now));
    if (!response.content_type.empty()) field("Content-Type", response.content_type);
    // body must not be null while length_known is true.
    if (response.length_known) field("Content-Length", std::to_string(response.body->size()));
    // These are added to the common fields, not put in their place: a name used in both would
    // appear twice.
    for (const auto& [name, value] : response.fields) field(name, value);
    field("X-Content-Type-Options", "nosniff");
    field("Cache-Control", "no-store");
    field("Referrer-Policy", "no-referrer");
    // A connection that closes says so in either version; a kept HTTP/1.1 one needs no field, as
    // staying open is its default.
    if (!keep_alive) {
        field("Connection", "close");
    } else if (minor_version == 0) {
        field("Connection", "keep-alive");
    }
    head += "\r\n";
    return head;
}

}  // namespace rivo::http
