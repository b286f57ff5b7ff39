#pragma once

#include <functional>
#include <iosfwd>
#include <memory>
#include <string>
#include <vector>

#include "http/http_address.hpp"
#include "http/http_route.hpp"

namespace rivo::http {

// A small read-only HTTP/1.1 server for the routes it is given (the monitor's view builds its
// route table in web/); it knows nothing of what they answer, and whatever clients do, the
// thread that starts it never waits for them.
//
// One thread reads every connection (epoll): a connection that has not yet sent a whole
// request costs a few hundred bytes and no thread, whether it is idle, slow or sends a byte
// at a time. Only whole requests go to the workers; their answers go back to the reading
// thread, which writes them as each client takes them (with sendmsg, from the answer's own
// buffer: connections sending the same answer share it). A request head is at most 32 KB
// and must come whole within the read timeout; at the connection limit, and when the heads
// held in all grow past a few megabytes, the connection that has waited longest for its
// request is closed to make room (at the connection limit, when none waits, the one taking
// its answer longest), so a crowd of idle, slow or never-reading clients cannot keep anyone
// out.
// Answers not yet taken have a budget of their own (Limits::unsent_bytes), kept the same way.
//
// Requests are priced by their route (HttpRoute::cost). Cheap ones have workers of their own.
// An expensive one is first offered to its route's `ready` on a cheap worker; when that has no
// answer it waits in a short queue for one of a few expensive workers, and when the queue is
// full it is answered 503 with Retry-After at once. A request whose client closes before a
// worker takes it up is dropped, never computed.
//
//   GET/HEAD on a route's path: its answer; any other path: 404
//   any other method: 405 (and the connection is closed, no body ever read)
//   a malformed request: one 400 (or 414, 431, 505), and the connection is closed
// A Range is ignored: every answer is the whole document, with 200.
class HttpServer {
  public:
    struct Limits {
        int workers = 4;            // threads answering cheap requests
        int expensive_workers = 2;  // threads computing expensive answers
        int expensive_queue = 32;   // expensive requests waiting; past it, 503 at once
        int retry_after_s = 5;      // what a 503 for a full queue asks clients to wait
        // Bytes of answers not yet taken by their clients, in all (a buffer sent to many
        // counts once); past it the connection taking its answer longest is closed.
        std::size_t unsent_bytes = 32 * 1024 * 1024;
        // Each connection's kernel send buffer (SO_SNDBUF; the kernel allows twice it): an
        // answer goes out at the pace its client takes it, a window at a time.
        int send_buffer_bytes = 64 * 1024;
        int connections = 4096;         // open at once (fewer when descriptors are short)
        int read_timeout_s = 3;         // a whole request must come within this
        int write_timeout_s = 5;        // a whole answer must be taken within this
        int keep_alive_s = 5;           // an idle kept-alive connection is closed after this
        int keep_alive_requests = 100;  // requests on one connection
        // Run by an expensive worker that finds nothing more to compute after it computed (a
        // flood of costly requests has ended), outside every lock: e.g. to give memory back;
        // and once more when nothing has come for after_expensive_work_again_s after that.
        std::function<void()> after_expensive_work{};
        double after_expensive_work_again_s = 65;
    };

    // Answers the routes given, and nothing else, for as long as it runs.
    HttpServer(std::vector<HttpRoute> routes, std::ostream& errors, Limits limits);
    HttpServer(std::vector<HttpRoute> routes, std::ostream& errors)
        : HttpServer(std::move(routes), errors, Limits{}) {}
    ~HttpServer();  // stops, waiting as long as it takes
    HttpServer(const HttpServer&) = delete;
    HttpServer& operator=(const HttpServer&) = delete;

    // Answers as the web configuration file at path says (http/web_config.hpp): over TLS when
    // it names a certificate, and only to a user it names, with that user's password. Call
    // before start(); throws WebConfigError with the reason when the file cannot be used.
    // `program` begins the lines said later ("rivo-monitor").
    //
    // With TLS, a connection's handshake runs on a cheap worker, after the answers waiting
    // (the reading thread only moves its bytes), and must be done, with the request after it,
    // within the read timeout; a client that speaks plain HTTP to it is closed unanswered.
    // With a login, every request is answered 401 (WWW-Authenticate: Basic realm="rivo")
    // until it carries a user and password the file names. A right login is checked once
    // (bcrypt, on a thread of its own at the lowest priority, busy at most half the time:
    // after each check it waits as long as the check took) and then known by a keyed
    // digest, a wrong one likewise; an Authorization never seen before waits for that one
    // thread in a short queue, and past it is answered 503 with Retry-After, so a flood of
    // logins costs the view what a flood of 404s does.
    void use_web_config(const std::string& path, const std::string& program);
    // Reads that file again, on a thread of the server's, and from then on answers as it says:
    // new connections take its TLS, every request its users. A file that cannot be used, or
    // one that would switch between TLS and plain HTTP, leaves the one in use and is said
    // why on the errors stream. Safe from any thread; returns at once.
    void reload_web_config();
    // Whether the view answers over TLS (https).
    bool serves_tls() const;

    // Binds the address and starts answering on threads of its own. Throws std::runtime_error
    // with a one-line reason when the address cannot be had (in use, not this machine's).
    void start(const HttpAddress& address);
    // The port listened on (the chosen one after port 0).
    int port() const;

    // Stops answering; true when every thread has finished within grace_s. When a worker is
    // still in an answer, false: the server is then left to the end of the process, which
    // must follow without running its destructors.
    bool stop_within(double grace_s);

  private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace rivo::http
