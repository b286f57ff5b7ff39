#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace rivo::http {

// Where the HTTP view listens, from "[ADDRESS:]PORT": "8080" (this machine only,
// 127.0.0.1), "0.0.0.0:8080", "monitor.local:8080", "[::1]:8080". Port 0 asks the system for
// a free port (the monitor says which on standard error).
struct HttpAddress {
    std::string host;  // as given to the resolver: a name, an IPv4 or an IPv6 address
    int port = 0;
};

// The address, or nothing with a one-line reason in error.
std::optional<HttpAddress> parse_http_address(std::string_view text, std::string& error);

// "127.0.0.1:8080", "[::1]:8080": the address as a URL's authority.
std::string url_authority(const std::string& host, int port);

}  // namespace rivo::http
