/*
 * Turns the bytes of a connection into one checked HTTP/1.x request head. feed() hands each byte
 * to take(), which gathers them in line_ and calls end_of_line() at a line end; from there the
 * first line goes to request_line(), later ones to field_line(), and the empty line to
 * end_of_head(). All progress is kept in members, so a head may be split anywhere between calls. A
 * step that finds an error calls fail(), and after Complete or Failed no byte is taken until
 * reset().
 */
#include "http/http_request.hpp"

#include <algorithm>
#include <cstdint>

namespace rivo::http {

namespace {

// The characters of a token (a method, a field's name).
bool is_token_char(unsigned char c) {
    if (c >= '0' && c <= '9') return true;
    // Setting bit 0x20 folds upper case onto lower case: 'A' (0x41) becomes 'a' (0x61).
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'z') return true;
    return std::string_view("!#$%&'*+-.^_`|~").find(static_cast<char>(c)) != std::string_view::npos;
}

bool is_token(std::string_view text) {
    return !text.empty() && std::all_of(text.begin(), text.end(), [](char c) {
        return is_token_char(static_cast<unsigned char>(c));
    });
}

// A tab counts as a control character here, so take() exempts it itself in field lines.
bool is_control(unsigned char c) {
    return c < 0x20 || c == 0x7f;
}

char lower(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The sizes are compared first, which keeps std::equal from reading past the end of b.
bool same_letters(std::string_view a, std::string_view b) {
    return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                              [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trimmed(std::string_view text) {
    const auto blank = [](char c) { return c == ' ' || c == '\t'; };
    while (!text.empty() && blank(text.front())) text.remove_prefix(1);
    while (!text.empty() && blank(text.back())) text.remove_suffix(1);
    return text;
}

// Calls each(element) for the elements of a comma-separated field value, blanks trimmed,
// empty elements left out.
template <typename Each>
void for_each_element(std::string_view value, Each each) {
    while (!value.empty()) {
        // Without a comma, substr(0, npos) takes all that is left, and the loop ends after it.
        // "close, ,x" gives "close" and "x".
        const std::size_t comma = value.find(',');
        const std::string_view element = trimmed(value.substr(0, comma));
        if (!element.empty()) each(element);
        if (comma == std::string_view::npos) break;
        value.remove_prefix(comma + 1);
    }
}

int hex_digit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if ((c | 0x20) >= 'a' && (c | 0x20) <= 'f') return (c | 0x20) - 'a' + 10;
    return -1;
}

// A query's name or value: %XY is the byte XY, + a space; a % that starts no such pair is
// itself.
std::string query_decoded(std::string_view text) {
    std::string out;
    // Decoding never lengthens the text, so this one reservation is enough.
    out.reserve(text.size());
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '+') {
            out += ' ';
        } else if (text[i] == '%' && i + 2 < text.size() && hex_digit(text[i + 1]) >= 0 &&
                   hex_digit(text[i + 2]) >= 0) {
            // "%41" gives 4 * 16 + 1 = 65, the letter A. In "a%2" the % has only one character
            // after it, so it is copied as it stands.
            out += static_cast<char>(hex_digit(text[i + 1]) * 16 + hex_digit(text[i + 2]));
            i += 2;
        } else {
            out += text[i];
        }
    }
    return out;
}

}  // namespace

// The first pair with this name wins. The query is split at & and = before anything is decoded, so
// an encoded %26 or %3D stays part of its name or value. A name without = gives the same empty
// string as a missing one.
std::string HttpRequest::query_value(std::string_view name) const {
    std::string_view rest = query;
    while (!rest.empty()) {
        const std::size_t amp = rest.find('&');
        const std::string_view pair = rest.substr(0, amp);
        const std::size_t equals = pair.find('=');
        if (query_decoded(pair.substr(0, equals)) == name)
            return equals == std::string_view::npos ? "" : query_decoded(pair.substr(equals + 1));
        if (amp == std::string_view::npos) break;
        rest.remove_prefix(amp + 1);
    }
    return "";
}

std::size_t HttpRequestReader::feed(std::string_view bytes) {
    if (state_ == State::Complete || state_ == State::Failed) return 0;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        // The byte that ended the head or broke it counts as taken. For "GET / HTTP/1.0", two line
        // feeds and an X, the result is 16 and the X is left to the caller.
        if (!take(bytes[i])) return i + 1;
    }
    return bytes.size();
}

bool HttpRequestReader::take(char byte) {
    const auto c = static_cast<unsigned char>(byte);
    // Every byte counts, line ends and leading empty lines too: byte 32768 still passes, the next
    // one fails.
    if (++head_bytes_ > kHeadBytes) {
        fail(431, "the request's head is longer than 32 KB");
        return false;
    }
    // The flag is a member because a carriage return and its line feed may come in different calls
    // of feed().
    if (after_cr_) {
        after_cr_ = false;
        if (c != '\n') {
            fail(400, "a carriage return without its line feed");
            return false;
        }
        end_of_line();
    } else if (c == '\r') {
        after_cr_ = true;
    } else if (c == '\n') {
        end_of_line();  // a line feed alone also ends a line
    } else {
        // Only a byte that is no line end starts the request, so empty lines before it leave the
        // state at Waiting.
        state_ = State::Reading;
        if (!have_request_line_) {
            // Until its first space the request line is a method: anything else is no HTTP.
            const bool in_method = line_.find(' ') == std::string::npos;
            if (is_control(c) || c >= 0x80 || (in_method && c != ' ' && !is_token_char(c))) {
                fail(400, "not an HTTP request line");
                return false;
            }
        } else if (is_control(c) && c != '\t') {
            fail(400, "a control character in a field line");
            return false;
        }
        line_ += byte;
        // Checked after the byte is added: a line of exactly 8192 bytes passes, and line_ never
        // holds more than one beyond that.
        if (line_.size() > kLineBytes) {
            if (have_request_line_) {
                fail(431, "a field line longer than 8 KB");
            } else {
                fail(414, "a request line longer than 8 KB");
            }
            return false;
        }
    }
    // end_of_line() may have completed or failed the head, so the state is asked again here.
    return state_ != State::Complete && state_ != State::Failed;
}

void HttpRequestReader::end_of_line() {
    if (!have_request_line_) {
        if (line_.empty()) return;  // empty lines before a request are passed over
        request_line();
        have_request_line_ = true;
    } else if (line_.empty()) {
        end_of_head();
    } else {
        field_line();
    }
    // The parsed parts were copied into request_, so the line's buffer can be used again for the
    // next line.
    line_.clear();
}

// method SP request-target SP HTTP-version, one space apart.
void HttpRequestReader::request_line() {
    const std::string_view line = line_;
    const std::size_t first = line.find(' ');
    // In "GET /a HTTP/1.1" the spaces are at 3 and 6, so the target is the 2 characters from 4 and
    // the version starts at 7.
    const std::size_t second = first == std::string_view::npos ? first : line.find(' ', first + 1);
    if (second == std::string_view::npos || line.find(' ', second + 1) != std::string_view::npos) {
        fail(400, "a request line is a method, a target and a version, one space apart");
        return;
    }
    const std::string_view method = line.substr(0, first);
    const std::string_view target = line.substr(first + 1, second - first - 1);
    const std::string_view version = line.substr(second + 1);
    if (!is_token(method) || target.empty() ||
        std::any_of(target.begin(), target.end(),
                    [](char c) { return static_cast<unsigned char>(c) >= 0x80; })) {
        fail(400, "a malformed request line");
        return;
    }
    const auto digit = [](char c) { return c >= '0' && c <= '9'; };
    // The size is tested first, so that the indexes 5 to 7 below are within the version.
    if (version.size() != 8 || version.substr(0, 5) != "HTTP/" || !digit(version[5]) ||
        version[6] != '.' || !digit(version[7])) {
        fail(400, "a malformed HTTP version");
        return;
    }
    if (version[5] != '1') {
        fail(505, "this view speaks HTTP/1.1");
        return;
    }
    request_.method = std::string(method);
    // A minor version above 1 is treated as 1.
    request_.minor_version = version[7] == '0' ? 0 : 1;

    // The origin form (/path?query); the absolute form (http://host/path?query), which a
    // server must take too; "*" for OPTIONS and host:port for CONNECT, both refused later.
    std::string_view path = target;
    if (target.front() != '/') {
        if ((target == "*" && method == "OPTIONS") || method == "CONNECT") {
            request_.path = std::string(target);
            return;
        }
        const std::size_t scheme_end = target.find("://");
        const std::string_view scheme = target.substr(0, scheme_end);
        if (scheme_end == std::string_view::npos ||
            !(same_letters(scheme, "http") || same_letters(scheme, "https"))) {
            fail(400, "a request target is a path");
            return;
        }
        const std::string_view rest = target.substr(scheme_end + 3);
        const std::size_t path_start = rest.find_first_of("/?");
        if (path_start == 0 || rest.empty()) {
            fail(400, "an absolute target without a host");
            return;
        }
        path = path_start == std::string_view::npos ? std::string_view{} : rest.substr(path_start);
    }
    const std::size_t question = path.find('?');
    request_.path = std::string(path.substr(0, question));
    if (request_.path.empty()) request_.path = "/";
    if (question != std::string_view::npos) request_.query = std::string(path.substr(question + 1));
}

// field-name ":" OWS field-value OWS; no space before the colon, no folded lines.
void HttpRequestReader::field_line() {
    const std::string_view line = line_;
    // front() needs a line that is not empty; end_of_line() sends empty ones to end_of_head()
    // instead.
    if (line.front() == ' ' || line.front() == '\t') {
        fail(400, "a folded or indented field line");
        return;
    }
    const std::size_t colon = line.find(':');
    const std::string_view name = line.substr(0, colon);
    // A space before the colon is refused here too, since "Host " is no token.
    if (colon == std::string_view::npos || !is_token(name)) {
        fail(400, "a malformed field line");
        return;
    }
    if (request_.fields.size() >= kFields) {
        fail(431, "more than 100 field lines");
        return;
    }
    // end_of_head() compares names with ==, which relies on this lower case.
    std::string lowered(name);
    std::transform(lowered.begin(), lowered.end(), lowered.begin(), lower);
    const std::string_view value = trimmed(line.substr(colon + 1));
    // Added up before lowered is moved from; held_bytes() reports this sum plus the unfinished
    // line.
    head_fields_bytes_ += lowered.size() + value.size();
    request_.fields.emplace_back(std::move(lowered), std::string(value));
}

void HttpRequestReader::end_of_head() {
    int hosts = 0;
    bool close = false, keep_alive = false, transfer_coded = false;
    bool has_length = false, bad_length = false;
    std::uint64_t length = 0;
    for (const auto& [name, value] : request_.fields) {
        if (name == "host") {
            ++hosts;
        } else if (name == "connection") {
            for_each_element(value, [&](std::string_view option) {
                // Options add up over all Connection fields; when both are named, close wins
                // below.
                close = close || same_letters(option, "close");
                keep_alive = keep_alive || same_letters(option, "keep-alive");
            });
        } else if (name == "transfer-encoding") {
            transfer_coded = true;
        } else if (name == "content-length") {
            // An empty value has no elements, so the callback below would never see it.
            if (trimmed(value).empty()) bad_length = true;
            for_each_element(value, [&](std::string_view element) {
                std::uint64_t n = 0;
                for (const char c : element) {
                    // The limit is tested before the multiplication, so n stays at or below 10^13
                    // + 9, far from overflowing 64 bits.
                    if (c < '0' || c > '9' || n > 1'000'000'000'000ULL) {
                        bad_length = true;
                        return;
                    }
                    n = n * 10 + static_cast<std::uint64_t>(c - '0');
                }
                // Repeated lengths must agree, within one field or across several: "5, 5" is taken
                // as 5, "5, 6" is malformed.
                if (has_length && n != length) bad_length = true;
                has_length = true;
                length = n;
            });
        }
    }
    // HTTP/1.1 needs exactly one Host; HTTP/1.0 may leave it out but not repeat it.
    if (request_.minor_version == 1 ? hosts != 1 : hosts > 1) {
        fail(400, "an HTTP/1.1 request names its Host once");
    } else if (bad_length) {
        fail(400, "a malformed Content-Length");
    } else if (transfer_coded && has_length) {
        fail(400, "both Content-Length and Transfer-Encoding");
    } else {
        // "Content-Length: 0" announces no body, so it does not cost the connection.
        request_.has_body = transfer_coded || length > 0;
        // HTTP/1.1 keeps the connection unless told to close; HTTP/1.0 closes unless asked to
        // keep it. A body is never read, so nothing after it could be found.
        request_.keep_alive =
            !close && !request_.has_body && (request_.minor_version == 1 || keep_alive);
        state_ = State::Complete;
    }
}

// Freeing line_ invalidates the views that request_line() and field_line() hold into it, so they
// must return right after this call.
void HttpRequestReader::fail(int status, std::string reason) {
    state_ = State::Failed;
    failure_status_ = status;
    failure_reason_ = std::move(reason);
    line_.clear();
    line_.shrink_to_fit();
}

}  // namespace rivo::http
