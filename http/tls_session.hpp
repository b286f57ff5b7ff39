#pragma once

#include <cstddef>
#include <memory>
#include <string>
#include <string_view>

#include "http/tls_context.hpp"

struct ssl_st;
struct bio_st;

namespace rivo::http {

// One connection's TLS, done in memory: the server hands it the bytes it received and sends
// the bytes it makes, so the socket stays the reading thread's alone and the handshake (the
// part that costs: a key exchange and a signature) can run on a worker while that thread
// goes on. Used by one thread at a time. Until the client's hello has come whole, a session
// is its bytes alone: OpenSSL's state (some kilobytes) is made by the first handshake step,
// so a crowd of idle or dribbling connections costs what it sent.
class TlsSession {
  public:
    explicit TlsSession(std::shared_ptr<const TlsContext> context);
    ~TlsSession();
    TlsSession(const TlsSession&) = delete;
    TlsSession& operator=(const TlsSession&) = delete;

    // Bytes as they came off the connection.
    void take_in(std::string_view raw);
    // Bytes received and not yet read by TLS.
    std::size_t held_in() const;
    // Whether what is held begins like a TLS record (a handshake record, at the start): false
    // for a client that speaks plain HTTP to this port.
    bool looks_like_tls() const;
    // Whether a whole record is held: the handshake has something to work on.
    bool whole_record_held() const;

    enum class Step { More, Done, Failed };
    // Goes as far with the handshake as the bytes held allow.
    Step handshake();

    // Up to size bytes of the client's data: > 0 bytes, 0 at its close_notify, -1 when more
    // bytes must come first (want_more() true) or on a failure (false).
    long read(char* buffer, std::size_t size, bool& want_more);
    // Whether data already received waits to be read (without more from the connection).
    bool data_held() const;
    // Takes up to one record of plain data and returns how many bytes it took (0 on failure).
    std::size_t write(std::string_view plain);
    // Says close_notify.
    void close();

    // Bytes made for the connection and not yet sent.
    std::string_view outgoing() const { return std::string_view(out_).substr(out_sent_); }
    void sent(std::size_t n);
    bool has_outgoing() const { return out_sent_ < out_.size(); }

  private:
    void begin();  // OpenSSL's state, with what came before it
    void collect_outgoing();
    std::string_view held_view() const;

    std::shared_ptr<const TlsContext> context_;
    ssl_st* ssl_ = nullptr;
    bio_st* in_ = nullptr;   // owned by ssl_
    bio_st* out_bio_ = nullptr;  // owned by ssl_
    std::string early_;  // what came before the first handshake step
    std::string out_;
    std::size_t out_sent_ = 0;
};

}  // namespace rivo::http
