#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace rivo::http {

// A web configuration file that cannot be used, with why: "FILE: line 3: unknown key
// "cert" in tls_server_config".
class WebConfigError : public std::runtime_error {
  public:
    using std::runtime_error::runtime_error;
};

// tls_server_config: the certificate and key the view answers with, and whom it asks for one.
struct TlsServerConfig {
    std::string cert_file;  // PEM, the server's certificate (a chain may follow it)
    std::string key_file;   // PEM, its private key
    std::string client_ca_file;  // PEM, the authorities a client's certificate must come from
    // NoClientCert, RequestClientCert, RequireAnyClientCert, VerifyClientCertIfGiven or
    // RequireAndVerifyClientCert; RequireAndVerifyClientCert when only a client CA is given.
    std::string client_auth_type = "NoClientCert";
    std::string min_version = "TLS12";  // TLS10 to TLS13; below TLS12 the view still asks 1.2
};

// What the exporters' web configuration file says, checked: TLS when it names a certificate,
// a login when it names users.
struct WebConfig {
    std::optional<TlsServerConfig> tls;
    std::vector<std::pair<std::string, std::string>> users;  // name, bcrypt hash
};

// Reads the YAML text of a web configuration file named `name` (for the messages); a file
// name in it that is not absolute is taken from `folder`. Throws WebConfigError naming the
// line and the key on anything it does not know or cannot use.
WebConfig parse_web_config(std::string_view text, const std::string& name,
                           const std::string& folder);

// The same, of the file at path.
WebConfig read_web_config(const std::string& path);

}  // namespace rivo::http
