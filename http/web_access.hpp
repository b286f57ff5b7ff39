#pragma once

#include <memory>
#include <string>

#include "http/basic_auth.hpp"
#include "http/tls_context.hpp"

namespace rivo::http {

// Who may look, as a web configuration file says, made ready: the TLS the view answers with
// (none: plain HTTP) and the login it asks for (none: anyone may look).
struct WebAccess {
    std::shared_ptr<const TlsContext> tls;
    std::shared_ptr<BasicAuth> login;
    std::string note;  // a line worth saying at start (a version raised to TLS 1.2), or empty

    // Reads and checks the file; throws WebConfigError with the reason.
    static WebAccess load(const std::string& path);
};

}  // namespace rivo::http
