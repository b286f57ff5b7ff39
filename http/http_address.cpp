#include "http/http_address.hpp"

#include <algorithm>
#include <cctype>

namespace rivo::http {

namespace {

constexpr const char* kDefaultHost = "127.0.0.1";
constexpr int kLargestPort = 65535;

std::optional<int> port_number(std::string_view text) {
    if (text.empty() || text.size() > 5) return std::nullopt;
    int port = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        port = port * 10 + (c - '0');
    }
    if (port > kLargestPort) return std::nullopt;
    return port;
}

// Letters, digits, dots, hyphens and colons (inside brackets): what names and addresses are
// made of, so nothing else reaches the resolver.
bool plain_host(std::string_view host, bool ipv6) {
    return !host.empty() && std::all_of(host.begin(), host.end(), [ipv6](char c) {
        return std::isalnum(static_cast<unsigned char>(c)) || c == '.' || c == '-' ||
               (ipv6 && (c == ':' || c == '%'));
    });
}

}  // namespace

std::optional<HttpAddress> parse_http_address(std::string_view text, std::string& error) {
    HttpAddress address{kDefaultHost, 0};
    std::string_view port_text = text;
    if (!text.empty() && text.front() == '[') {
        const std::size_t close = text.find(']');
        if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
            error = "an IPv6 address is written [ADDRESS]:PORT";
            return std::nullopt;
        }
        address.host = std::string(text.substr(1, close - 1));
        if (!plain_host(address.host, true)) {
            error = "\"" + address.host + "\" is not an IPv6 address";
            return std::nullopt;
        }
        port_text = text.substr(close + 2);
    } else if (const std::size_t colon = text.rfind(':'); colon != std::string_view::npos) {
        address.host = std::string(text.substr(0, colon));
        if (!plain_host(address.host, false)) {
            error = address.host.find(':') != std::string::npos
                        ? "an IPv6 address is written [ADDRESS]:PORT"
                        : "\"" + address.host + "\" is not a host name or address";
            return std::nullopt;
        }
        port_text = text.substr(colon + 1);
    }
    const std::optional<int> port = port_number(port_text);
    if (!port) {
        error = "\"" + std::string(port_text) + "\" is not a port number (0-65535)";
        return std::nullopt;
    }
    address.port = *port;
    return address;
}

std::string url_authority(const std::string& host, int port) {
    const bool ipv6 = host.find(':') != std::string::npos;
    return (ipv6 ? "[" + host + "]" : host) + ":" + std::to_string(port);
}

}  // namespace rivo::http
