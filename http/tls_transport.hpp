#pragma once

#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>

#include "http/tls_session.hpp"

namespace rivo::http {

// The socket side of a TLS connection for the server's reading thread, in the shapes of
// recv() and sendmsg(), so that plain and TLS connections go through the same steps. The
// socket is non-blocking; errno is set as those calls set it (EAGAIN: not now).

// Up to size bytes of plain data; 0 when the client has closed; -1 with errno.
ssize_t tls_receive(int fd, TlsSession& tls, char* buffer, std::size_t size);

// Takes plain data from the first of parts (at most one record) once what was made before has
// gone out; the bytes taken, or -1 with errno.
ssize_t tls_send(int fd, TlsSession& tls, const iovec* parts, int count);

enum class Flushed { All, NotNow, Failed };
// Sends what the session made and has not sent yet.
Flushed tls_flush(int fd, TlsSession& tls);

}  // namespace rivo::http
