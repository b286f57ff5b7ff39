/*
 * Runs one connection's TLS over two memory buffers instead of a socket. Received bytes enter
 * through take_in(), decrypted data leaves through read(), and what OpenSSL wants sent is gathered
 * in out_ for the caller to send and report with sent(). Whether ssl_ is null splits a session's
 * life in two: before the first handshake() the raw bytes pile up in early_, afterwards they go to
 * OpenSSL's input buffer. Handshake, read, write and close each end by moving new output to out_,
 * so the caller should look at outgoing() after them, failures included.
 */
#include "http/tls_session.hpp"

#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/ssl.h>

#include <algorithm>
#include <new>

namespace rivo::http {

namespace {
constexpr unsigned char kHandshakeRecord = 22;
constexpr std::size_t kRecordHead = 5;
// The most plain data one record carries.
constexpr std::size_t kRecordData = 16 * 1024;
}  // namespace

TlsSession::TlsSession(std::shared_ptr<const TlsContext> context) : context_(std::move(context)) {}

void TlsSession::begin() {
    ssl_ = SSL_new(context_->get());
    in_ = BIO_new(BIO_s_mem());
    out_bio_ = BIO_new(BIO_s_mem());
    // Until SSL_set_bio() the buffers do not belong to ssl_, so each is freed by itself. With ssl_
    // null again, the other methods stay away from the buffer pointers.
    if (ssl_ == nullptr || in_ == nullptr || out_bio_ == nullptr) {
        BIO_free(in_);
        BIO_free(out_bio_);
        SSL_free(ssl_);
        ssl_ = nullptr;
        throw std::bad_alloc();
    }
    // An empty input asks for more rather than ending the connection.
    BIO_set_mem_eof_return(in_, -1);
    BIO_set_mem_eof_return(out_bio_, -1);
    SSL_set_bio(ssl_, in_, out_bio_);
    SSL_set_accept_state(ssl_);
    // ssl_ is set by now, so this goes to OpenSSL's input and not back into early_.
    take_in(early_);
    early_.clear();
    early_.shrink_to_fit();
}

TlsSession::~TlsSession() {
    SSL_free(ssl_);  // and its two memory buffers
}

void TlsSession::take_in(std::string_view raw) {
    if (ssl_ == nullptr) {
        early_.append(raw);
    } else if (!raw.empty()) {
        BIO_write(in_, raw.data(), static_cast<int>(raw.size()));
    }
}

std::string_view TlsSession::held_view() const {
    // The view points into the buffer itself and holds only until bytes are next added or read.
    if (ssl_ == nullptr) return early_;
    char* data = nullptr;
    const long held = BIO_get_mem_data(in_, &data);
    return held > 0 ? std::string_view(data, static_cast<std::size_t>(held)) : std::string_view();
}

std::size_t TlsSession::held_in() const {
    return held_view().size();
}

bool TlsSession::looks_like_tls() const {
    // Past the hello, other records follow (a cipher change, data).
    if (ssl_ != nullptr) return true;
    return early_.empty() || static_cast<unsigned char>(early_[0]) == kHandshakeRecord;
}

bool TlsSession::whole_record_held() const {
    const std::string_view held = held_view();
    if (held.size() < kRecordHead) return false;
    // The length is in bytes 3 and 4 of the head, high byte first: 2 and 0 make 512, so 517 bytes
    // must be held.
    const std::size_t length = static_cast<std::size_t>(static_cast<unsigned char>(held[3])) << 8 |
                               static_cast<unsigned char>(held[4]);
    return held.size() >= kRecordHead + length;
}

TlsSession::Step TlsSession::handshake() {
    if (ssl_ == nullptr) {
        try {
            begin();
        } catch (const std::bad_alloc&) {
            return Step::Failed;
        }
    }
    const int result = SSL_do_handshake(ssl_);
    collect_outgoing();  // what to say next, and the alert of a failure
    if (result == 1) return Step::Done;
    const int error = SSL_get_error(ssl_, result);
    // OpenSSL's error queue belongs to the thread, not the session: an entry left here could make
    // SSL_get_error() misjudge another connection.
    ERR_clear_error();
    return error == SSL_ERROR_WANT_READ || error == SSL_ERROR_WANT_WRITE ? Step::More
                                                                         : Step::Failed;
}

long TlsSession::read(char* buffer, std::size_t size, bool& want_more) {
    want_more = false;
    if (ssl_ == nullptr) return -1;
    const int n = SSL_read(ssl_, buffer, static_cast<int>(std::min<std::size_t>(size, 1 << 30)));
    collect_outgoing();  // an answer to a key update, an alert
    if (n > 0) return n;
    const int error = SSL_get_error(ssl_, n);
    ERR_clear_error();
    if (error == SSL_ERROR_ZERO_RETURN) return 0;
    want_more = error == SSL_ERROR_WANT_READ;
    return -1;
}

bool TlsSession::data_held() const {
    if (ssl_ == nullptr) return false;
    // Counts both data already decrypted and bytes OpenSSL has not taken from its input yet.
    return SSL_pending(ssl_) > 0 || BIO_ctrl_pending(in_) > 0;
}

std::size_t TlsSession::write(std::string_view plain) {
    if (ssl_ == nullptr) return 0;
    // An answer of 40000 bytes takes three calls: 16384, 16384 and 7232.
    const int n = SSL_write(ssl_, plain.data(), static_cast<int>(std::min(plain.size(), kRecordData)));
    collect_outgoing();
    if (n > 0) return static_cast<std::size_t>(n);
    ERR_clear_error();
    return 0;
}

void TlsSession::close() {
    if (ssl_ == nullptr) return;
    // A close_notify can be said only once the handshake is done.
    if (SSL_is_init_finished(ssl_)) SSL_shutdown(ssl_);
    ERR_clear_error();
    collect_outgoing();
}

void TlsSession::sent(std::size_t n) {
    out_sent_ = std::min(out_.size(), out_sent_ + n);
    // Clearing keeps the string's memory for the next record; collect_outgoing() gives it back
    // when it finds nothing new to send.
    if (out_sent_ == out_.size()) {
        out_.clear();
        out_sent_ = 0;
    }
}

void TlsSession::collect_outgoing() {
    char buffer[16 * 1024];
    int n = 0;
    while ((n = BIO_read(out_bio_, buffer, sizeof buffer)) > 0)
        out_.append(buffer, static_cast<std::size_t>(n));
    if (out_.empty()) out_.shrink_to_fit();
}

}  // namespace rivo::http
