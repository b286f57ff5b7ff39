// The HTTP view's request reader on any bytes, fed whole and cut at points the input chooses:
// the outcome is the same however the bytes come, it holds no more than a head may be, and
// what it gives is well formed.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "http/http_request.hpp"

using rivo::http::HttpRequestReader;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    // The first byte picks the size of the pieces a slow client would send.
    const std::size_t piece = 1 + data[0] % 64;
    const std::string_view bytes(reinterpret_cast<const char*>(data) + 1, size - 1);

    HttpRequestReader whole;
    const std::size_t taken = whole.feed(bytes);
    RIVO_FUZZ_CHECK(taken <= bytes.size());
    RIVO_FUZZ_CHECK(whole.held_bytes() <= HttpRequestReader::kHeadBytes);

    HttpRequestReader cut;
    std::size_t cut_taken = 0;
    for (std::size_t at = 0; at < bytes.size(); at += piece) {
        const std::string_view part = bytes.substr(at, piece);
        const std::size_t n = cut.feed(part);
        cut_taken += n;
        RIVO_FUZZ_CHECK(cut.held_bytes() <= HttpRequestReader::kHeadBytes);
        if (n < part.size()) break;
    }
    RIVO_FUZZ_CHECK(cut.state() == whole.state());
    RIVO_FUZZ_CHECK(cut_taken == taken);

    using State = HttpRequestReader::State;
    if (whole.state() == State::Failed) {
        const int status = whole.failure_status();
        RIVO_FUZZ_CHECK(status == 400 || status == 414 || status == 431 || status == 505);
        RIVO_FUZZ_CHECK(cut.failure_status() == status);
        RIVO_FUZZ_CHECK(!whole.failure_reason().empty());
    } else if (whole.state() == State::Complete) {
        const auto& request = whole.request();
        RIVO_FUZZ_CHECK(!request.method.empty() && !request.path.empty());
        RIVO_FUZZ_CHECK(request.minor_version == 0 || request.minor_version == 1);
        RIVO_FUZZ_CHECK(!(request.has_body && request.keep_alive));
        RIVO_FUZZ_CHECK(request.path == cut.request().path);
        RIVO_FUZZ_CHECK(request.keep_alive == cut.request().keep_alive);
        for (const auto& field : request.fields) {
            for (const char c : field.first) RIVO_FUZZ_CHECK(!(c >= 'A' && c <= 'Z'));
        }
        (void)request.query_value("scale");
    } else {
        // Still reading: every byte was taken.
        RIVO_FUZZ_CHECK(taken == bytes.size());
    }
    return 0;
}
