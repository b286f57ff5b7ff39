#pragma once

#include <memory>
#include <string>

#include "http/web_config.hpp"

struct ssl_ctx_st;

namespace rivo::http {

// The TLS side of a web configuration made ready to answer with: the certificate and its key
// (checked to belong together), the least version (TLS 1.2 at the lowest, whatever the file
// asks), the client certificates asked for. Every connection accepted while it is in use
// takes its settings; a connection keeps the ones it began with.
class TlsContext {
  public:
    // Throws WebConfigError with the reason: a file missing or unreadable, not PEM, a key
    // that does not match its certificate.
    explicit TlsContext(const TlsServerConfig& config);
    ~TlsContext();
    TlsContext(const TlsContext&) = delete;
    TlsContext& operator=(const TlsContext&) = delete;

    ssl_ctx_st* get() const { return context_; }
    // A line for the start-up message when the file asked for less than TLS 1.2, else empty.
    const std::string& note() const { return note_; }

  private:
    ssl_ctx_st* context_ = nullptr;
    std::string note_;
};

}  // namespace rivo::http
