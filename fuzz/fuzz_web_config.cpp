// The web configuration reader on any text: it either gives a configuration that holds what
// the format promises or refuses with a WebConfigError, never anything else; and the Basic
// field's decoding on the same bytes.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz/fuzz_check.hpp"
#include "http/basic_auth.hpp"
#include "http/web_config.hpp"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    try {
        const rivo::http::WebConfig config = rivo::http::parse_web_config(text, "web.yml", "/etc");
        if (config.tls) {
            RIVO_FUZZ_CHECK(!config.tls->cert_file.empty() && !config.tls->key_file.empty());
            RIVO_FUZZ_CHECK(!config.tls->min_version.empty());
        }
        for (const auto& [name, hash] : config.users) {
            RIVO_FUZZ_CHECK(!name.empty() && name.find(':') == std::string::npos);
            RIVO_FUZZ_CHECK(!hash.empty());
        }
    } catch (const rivo::http::WebConfigError& e) {
        RIVO_FUZZ_CHECK(std::string_view(e.what()).substr(0, 7) == "web.yml");
    }
    std::string user, password;
    if (rivo::http::BasicAuth::decode(text, user, password))
        RIVO_FUZZ_CHECK(user.find(':') == std::string::npos);
    return 0;
}
