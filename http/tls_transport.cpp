/*
 * Joins a TlsSession to a non-blocking socket. Receiving alternates between asking the session for
 * plain data and feeding it raw bytes; sending has the session make one record and pushes it out.
 * Bytes the socket does not take stay in the session, and later calls send them first.
 */
#include "http/tls_transport.hpp"

#include <sys/socket.h>

#include <cerrno>

namespace rivo::http {

ssize_t tls_receive(int fd, TlsSession& tls, char* buffer, std::size_t size) {
    char raw[16 * 1024];
    for (;;) {
        bool want_more = false;
        const long n = tls.read(buffer, size, want_more);
        // Reading can make bytes to send too. A full socket is no failure here: they wait in the
        // session.
        if (tls_flush(fd, tls) == Flushed::Failed) return -1;
        if (n >= 0) return n;
        if (!want_more) {
            errno = EPROTO;
            return -1;
        }
        // The socket is read only when the session has run out, so data it already holds is handed
        // over first.
        const ssize_t got = ::recv(fd, raw, sizeof raw, 0);
        if (got <= 0) return got;  // closed, or nothing now (errno says which)
        tls.take_in(std::string_view(raw, static_cast<std::size_t>(got)));
    }
}

ssize_t tls_send(int fd, TlsSession& tls, const iovec* parts, int count) {
    const Flushed before = tls_flush(fd, tls);
    if (before == Flushed::Failed) return -1;
    // Refusing new data until the old record is gone keeps a slow client from piling up encrypted
    // bytes.
    if (before == Flushed::NotNow) {
        errno = EAGAIN;
        return -1;
    }
    if (count < 1) return 0;
    const std::size_t taken =
        tls.write(std::string_view(static_cast<const char*>(parts[0].iov_base), parts[0].iov_len));
    if (taken == 0) {
        errno = EPROTO;
        return -1;
    }
    // What does not go out now goes out before the next record is made.
    if (tls_flush(fd, tls) == Flushed::Failed) return -1;
    // Counts plain bytes taken, not bytes sent: part of the record may still wait in the session.
    return static_cast<ssize_t>(taken);
}

Flushed tls_flush(int fd, TlsSession& tls) {
    while (tls.has_outgoing()) {
        const std::string_view bytes = tls.outgoing();
        // MSG_NOSIGNAL turns a closed peer into an error return instead of a SIGPIPE that would
        // end the process.
        const ssize_t n = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            tls.sent(static_cast<std::size_t>(n));
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            return Flushed::NotNow;
        } else {
            return Flushed::Failed;
        }
    }
    return Flushed::All;
}

}  // namespace rivo::http
