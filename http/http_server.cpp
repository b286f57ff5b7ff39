#include "http/http_server.hpp"

#include <netdb.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/epoll.h>
#include <sys/eventfd.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <cstring>
#include <ctime>
#include <deque>
#include <future>
#include <list>
#include <mutex>
#include <optional>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <unordered_map>

#include "base/priority_lines.hpp"
#include "http/tls_transport.hpp"
#include "http/web_access.hpp"

namespace rivo::http {

namespace {

using Clock = std::chrono::steady_clock;

constexpr std::uint64_t kListenId = 0;  // epoll's tag of the listening socket
constexpr std::uint64_t kWakeId = 1;    // and of the workers' wake-up
// Bytes of unfinished request heads held for all connections together; past it the
// connection that has waited longest is closed.
constexpr std::size_t kHeldHeadsBudget = 4 * 1024 * 1024;
// After the last answer on a connection its writing side is shut and what the client still
// sends is read and dropped for a while, so that a request it sent meanwhile (pipelined, or
// the body of a refused one) cannot turn the close into a reset that destroys the answer.
constexpr std::size_t kLingerBytes = 64 * 1024;
constexpr auto kLinger = std::chrono::seconds(2);
constexpr auto kSweepEvery = std::chrono::milliseconds(100);
constexpr auto kStuckWriting = std::chrono::seconds(1);
constexpr auto kAcceptPause = std::chrono::milliseconds(100);
constexpr int kBacklog = 4096;  // the kernel caps it at its somaxconn
constexpr int kAcceptsPerWake = 256;
// Descriptors left to the rest of the monitor (logs, the serial line, the display).
constexpr rlim_t kDescriptorReserve = 64;
// A TLS client's bytes held before its handshake is done: its hello and, when asked, its
// certificates.
constexpr std::size_t kHandshakeBytes = 64 * 1024;
// Logins never seen before waiting for their bcrypt check; past it, 503.
constexpr std::size_t kLoginQueue = 8;
constexpr std::size_t kNoRoute = static_cast<std::size_t>(-1);  // a 404, once logged in

struct Connection {
    enum class Phase {
        Handshake,      // TLS: waiting for the client's part of the handshake; in the waiting list
        HandshakeWork,  // TLS: a worker goes on with the handshake
        Reading,        // waiting for a whole request; in the waiting list
        Answering,      // a worker has the request
        Writing,        // the answer goes out as the client takes it
        Lingering,      // answered for the last time; reading what still comes, then closing
    };

    int fd = -1;
    std::uint64_t id = 0;
    Phase phase = Phase::Reading;
    std::uint32_t events = 0;  // what epoll watches for
    HttpRequestReader reader;
    std::string pending;  // bytes read past the last request's head: the next request's
    Clock::time_point phase_start;
    Clock::time_point first_byte;  // of the request being read; epoch while none came
    bool first_byte_seen = false;
    std::size_t held = 0;  // this connection's part of the held heads
    int answered = 0;
    int minor_version = 1;
    bool keep_alive = false;
    bool head_only = false;
    std::string head;
    std::shared_ptr<const std::string> body;
    std::size_t sent = 0;
    std::size_t lingered = 0;
    bool waiting = false;
    std::list<Connection*>::iterator in_waiting;
    bool writing = false;
    std::list<Connection*>::iterator in_writing;
    // Set when the connection closes while a worker holds its request: nobody is left to
    // answer, so the request is not computed.
    std::shared_ptr<std::atomic<bool>> gone;
    std::shared_ptr<TlsSession> tls;  // none: plain HTTP
};

struct Job {
    std::uint64_t connection;
    std::size_t route;  // kNoRoute: none matched
    HttpRequest request;
    std::shared_ptr<const std::atomic<bool>> gone;
    std::shared_ptr<TlsSession> handshake = {};  // a handshake to go on with, not a request
    std::shared_ptr<BasicAuth> login = {};       // the login the request must pass
    bool logged_in = false;
};

struct Answer {
    std::uint64_t connection;
    HttpResponse response;
    std::optional<TlsSession::Step> handshake = {};  // for a handshake: how far it went
};

std::string_view field_value(const HttpRequest& request, std::string_view name) {
    for (const auto& [field, value] : request.fields)
        if (field == name) return value;
    return {};
}

HttpResponse login_wanted() {
    HttpResponse response = plain_response(401, "this view asks for a user and password");
    response.fields.emplace_back("WWW-Authenticate", "Basic realm=\"rivo\"");
    return response;
}

// The view's threads give way to the monitor's main loop when they compete with it for a
// processor: its polling keeps to the millisecond, an answer can wait a little. Expensive
// answers give way to everything else, the cheap answers too.
void give_way_to_the_monitor(int by = 5) {
    const auto thread = static_cast<id_t>(::gettid());
    errno = 0;
    const int now = ::getpriority(PRIO_PROCESS, thread);
    if (errno == 0) ::setpriority(PRIO_PROCESS, thread, std::min(now + by, 19));
}

// Whether the peer has closed its side: its request was the last thing it sent.
bool peer_closed(int fd) {
    char byte = 0;
    return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
}

// Connections that say nothing are closed up to a second after their timeout, a different
// moment for each, so that a crowd that came at once is not closed at once and does not come
// back at once: the view's work, and the system's, stays spread out.
std::chrono::milliseconds silence_spread(std::uint64_t id) {
    return std::chrono::milliseconds((id * 2654435761U) % 1000);
}

std::string errno_text(int cause) {
    return cause != 0 ? std::string(": ") + std::strerror(cause) : "";
}

// "try /, /screen.png or /metrics": every path there is, so a mistyped one finds the rest.
std::string paths_text(const std::vector<HttpRoute>& routes) {
    std::string text = "try ";
    for (std::size_t i = 0; i < routes.size(); ++i) {
        if (i > 0) text += i + 1 == routes.size() ? " or " : ", ";
        text += routes[i].path;
    }
    return routes.empty() ? "nothing is served here" : text;
}

}  // namespace

struct HttpServer::Impl {
    Impl(std::vector<HttpRoute> r, std::ostream& e, Limits l)
        : routes(std::move(r)), not_found(paths_text(routes)), errors(e), limits(l) {}
    ~Impl() {
        for (int fd : {listen_fd, epoll_fd, wake_fd})
            if (fd >= 0) ::close(fd);
    }

    void listen_on(const HttpAddress& address);
    void run();
    void work(HttpCost cost);
    void check_logins();
    void reload_access();
    enum class Gate { Pass, Refused, Queued };
    Gate pass_login(Job& job, HttpResponse& refusal);
    bool queue_expensive(Job& job);
    HttpResponse busy() const;

    // The reading thread's work.
    void accept_all();
    void read_request(Connection& c);
    void handshake_bytes(Connection& c, std::uint32_t happened);
    void handshake_went(Connection& c, TlsSession::Step step);
    void post_handshake(Connection& c);
    ssize_t receive(Connection& c, char* buffer, std::size_t size);
    std::uint32_t reading_events(const Connection& c) const;
    std::shared_ptr<const TlsContext> current_tls() const;
    std::shared_ptr<BasicAuth> current_login() const;
    bool feed(Connection& c, std::string_view bytes);
    void dispatch(Connection& c);
    void start_answer(Connection& c, const HttpResponse& response);
    void write_answer(Connection& c);
    void answered(Connection& c);
    void linger(Connection& c);
    void take_answers();
    void sweep(Clock::time_point now);
    void watch(Connection& c, std::uint32_t events);
    void start_waiting(Connection& c);
    void stop_waiting(Connection& c);
    bool shed_longest_waiting();
    bool make_room();
    void hold_answer(Connection& c);
    void release_answer(Connection& c);
    void abandon(Connection& c);
    void close_connection(Connection& c);
    void wake();

    const std::vector<HttpRoute> routes;
    const std::string not_found;  // the 404's text: the paths there are
    std::ostream& errors;
    const Limits limits;
    std::atomic<bool> stopping{false};
    int listen_fd = -1, epoll_fd = -1, wake_fd = -1;
    int port = 0;
    std::size_t most_connections = 1;

    // Only the reading thread touches these.
    std::unordered_map<std::uint64_t, std::unique_ptr<Connection>> connections;
    std::uint64_t next_id = 2;
    std::list<Connection*> waiting;           // connections without a whole request, longest first
    std::vector<std::uint64_t> with_pending;  // answered, with the next request's bytes read
    std::size_t held_heads = 0;
    // Answers not yet taken by their clients, each buffer counted once however many
    // connections send it, and the connections writing, longest first.
    std::unordered_map<const std::string*, std::size_t> answer_users;
    std::size_t unsent_bytes = 0;
    std::list<Connection*> writing;
    bool accepting = true;
    Clock::time_point accept_again;
    bool told_descriptors = false;

    // Shared with the workers, under mutex.
    std::mutex mutex;
    std::condition_variable cheap_came, expensive_came;
    std::deque<Job> cheap_jobs, expensive_jobs;
    std::deque<Answer> answers;
    bool workers_stop = false;

    // Who may look (a web configuration), under access_mutex; its login thread.
    mutable std::mutex access_mutex;
    WebAccess access;
    std::string web_config, program;
    bool reload_wanted = false;
    std::deque<Job> handshake_jobs, login_jobs;
    std::condition_variable login_came;
    std::thread login_thread;

    std::vector<std::thread> workers;
    std::thread thread;
    std::promise<void> finished;
};

void HttpServer::Impl::listen_on(const HttpAddress& address) {
    addrinfo hints{};
    hints.ai_family = AF_UNSPEC;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_flags = AI_PASSIVE;
    addrinfo* found = nullptr;
    const std::string where = url_authority(address.host, address.port);
    const std::string service = std::to_string(address.port);
    const int resolved = ::getaddrinfo(address.host.empty() ? nullptr : address.host.c_str(),
                                       service.c_str(), &hints, &found);
    if (resolved != 0) {
        throw std::runtime_error("cannot listen on " + where + ": " + ::gai_strerror(resolved));
    }
    int cause = 0;
    for (const addrinfo* a = found; a != nullptr && listen_fd < 0; a = a->ai_next) {
        const int fd =
            ::socket(a->ai_family, a->ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, a->ai_protocol);
        if (fd < 0) {
            cause = errno;
            continue;
        }
        // SO_REUSEADDR allows a restart while old connections linger in TIME_WAIT; never
        // SO_REUSEPORT, which would let another program listen on the same port unseen.
        const int yes = 1, no = 0;
        ::setsockopt(fd, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
        if (a->ai_family == AF_INET6) ::setsockopt(fd, IPPROTO_IPV6, IPV6_V6ONLY, &no, sizeof no);
        if (::bind(fd, a->ai_addr, a->ai_addrlen) == 0 && ::listen(fd, kBacklog) == 0) {
            listen_fd = fd;
        } else {
            cause = errno;
            ::close(fd);
        }
    }
    ::freeaddrinfo(found);
    if (listen_fd < 0) throw std::runtime_error("cannot listen on " + where + errno_text(cause));

    sockaddr_storage bound{};
    socklen_t length = sizeof bound;
    ::getsockname(listen_fd, reinterpret_cast<sockaddr*>(&bound), &length);
    port =
        ntohs(bound.ss_family == AF_INET6 ? reinterpret_cast<const sockaddr_in6*>(&bound)->sin6_port
                                          : reinterpret_cast<const sockaddr_in*>(&bound)->sin_port);

    epoll_fd = ::epoll_create1(EPOLL_CLOEXEC);
    wake_fd = ::eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC);
    if (epoll_fd < 0 || wake_fd < 0) {
        throw std::runtime_error("cannot listen on " + where + errno_text(errno));
    }
    epoll_event listen_event{EPOLLIN, {.u64 = kListenId}};
    epoll_event wake_event{EPOLLIN, {.u64 = kWakeId}};
    ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, listen_fd, &listen_event);
    ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, wake_fd, &wake_event);

    rlimit descriptors{};
    rlim_t room = 1024;
    if (::getrlimit(RLIMIT_NOFILE, &descriptors) == 0) room = descriptors.rlim_cur;
    room = room > 2 * kDescriptorReserve ? room - kDescriptorReserve : room / 2;
    most_connections = static_cast<std::size_t>(
        std::clamp<rlim_t>(room, 1, static_cast<rlim_t>(std::max(1, limits.connections))));
}

void HttpServer::Impl::wake() {
    const std::uint64_t one = 1;
    [[maybe_unused]] const ssize_t n = ::write(wake_fd, &one, sizeof one);
}

void HttpServer::Impl::run() {
    give_way_to_the_monitor();
    epoll_event events[256];
    auto last_sweep = Clock::now();
    while (!stopping.load()) {
        // Requests already read behind an answered one must not wait for the next event.
        // With no connection (and accepting) nothing is due: no sweep, no wake-up.
        int wait_ms = static_cast<int>(kSweepEvery.count());
        if (!with_pending.empty()) {
            wait_ms = 0;
        } else if (connections.empty() && accepting) {
            wait_ms = -1;
        }
        const int n = ::epoll_wait(epoll_fd, events, 256, wait_ms);
        if (stopping.load()) break;
        for (int i = 0; i < n; ++i) {
            const std::uint64_t id = events[i].data.u64;
            if (id == kListenId) {
                accept_all();
                continue;
            }
            if (id == kWakeId) {
                take_answers();
                continue;
            }
            const auto found = connections.find(id);
            if (found == connections.end()) continue;  // closed earlier in this round
            Connection& c = *found->second;
            const std::uint32_t happened = events[i].events;
            switch (c.phase) {
                case Connection::Phase::Handshake:
                    handshake_bytes(c, happened);
                    break;
                case Connection::Phase::Reading:
                    if (c.tls && (happened & EPOLLOUT) && c.tls->has_outgoing()) {
                        if (tls_flush(c.fd, *c.tls) == Flushed::Failed) {
                            close_connection(c);
                            break;
                        }
                        watch(c, reading_events(c));
                    }
                    if (happened & (EPOLLIN | EPOLLHUP | EPOLLERR)) read_request(c);
                    break;
                case Connection::Phase::HandshakeWork:
                case Connection::Phase::Answering:
                    // Nothing is watched but the client closing (or an error): it is gone,
                    // and what it asked is not computed.
                    if (happened & (EPOLLHUP | EPOLLERR | EPOLLRDHUP)) close_connection(c);
                    break;
                case Connection::Phase::Writing:
                    if (happened & EPOLLERR) {
                        close_connection(c);
                    } else {
                        write_answer(c);
                    }
                    break;
                case Connection::Phase::Lingering:
                    linger(c);
                    break;
            }
        }
        // Requests that came pipelined behind one just answered.
        std::vector<std::uint64_t> ready;
        ready.swap(with_pending);
        for (const std::uint64_t id : ready) {
            const auto found = connections.find(id);
            if (found != connections.end() && found->second->phase == Connection::Phase::Reading)
                read_request(*found->second);
        }
        const auto now = Clock::now();
        if (now - last_sweep >= kSweepEvery) {
            sweep(now);
            last_sweep = now;
        }
    }
    for (auto& entry : connections) ::close(entry.second->fd);
    connections.clear();
    waiting.clear();
    {
        std::lock_guard lock(mutex);
        workers_stop = true;
    }
    cheap_came.notify_all();
    expensive_came.notify_all();
    login_came.notify_all();
    for (std::thread& worker : workers) worker.join();
    if (login_thread.joinable()) login_thread.join();
    finished.set_value();
}

// A cheap worker answers the cheap routes, and asks an expensive route whether its answer is
// ready before it goes to the expensive queue; an expensive worker computes.
void HttpServer::Impl::work(HttpCost cost) {
    const bool cheap = cost == HttpCost::Cheap;
    give_way_to_the_monitor(cheap ? 5 : 19);
    std::deque<Job>& queue = cheap ? cheap_jobs : expensive_jobs;
    std::condition_variable& came = cheap ? cheap_came : expensive_came;
    bool computed = false;  // since the queue was last found empty
    for (;;) {
        Job job;
        {
            std::unique_lock lock(mutex);
            // A cheap worker goes on with a handshake only when no answer waits: a crowd of
            // new TLS clients never delays those already connected.
            const auto has_work = [&] {
                return !queue.empty() || (cheap && !handshake_jobs.empty());
            };
            const auto told = [&] { return has_work() || workers_stop; };
            if (!cheap && computed && queue.empty() && limits.after_expensive_work) {
                computed = false;
                lock.unlock();
                limits.after_expensive_work();
                lock.lock();
                const auto again =
                    std::chrono::duration<double>(limits.after_expensive_work_again_s);
                if (!came.wait_for(lock, again, told)) {
                    lock.unlock();
                    limits.after_expensive_work();
                    lock.lock();
                }
            }
            came.wait(lock, told);
            if (workers_stop) return;
            std::deque<Job>& from = queue.empty() ? handshake_jobs : queue;
            job = std::move(from.front());
            from.pop_front();
        }
        if (job.gone->load()) continue;
        Answer answer{job.connection, {}};
        if (job.handshake) {
            answer.handshake = job.handshake->handshake();
        } else if (const Gate gate = cheap ? pass_login(job, answer.response) : Gate::Pass;
                   gate == Gate::Queued) {
            continue;  // the login's thread checks it, then answers or hands it back
        } else if (gate == Gate::Refused) {
            // answer.response is the refusal
        } else {
            try {
                const bool expensive =
                    job.route != kNoRoute && routes[job.route].cost == HttpCost::Expensive;
                std::optional<HttpResponse> response;
                if (job.route == kNoRoute) {
                    response = plain_response(404, not_found);
                } else if (cheap && expensive) {
                    const HttpRoute& route = routes[job.route];
                    if (route.ready) response = route.ready(job.request);
                    if (!response) {
                        if (queue_expensive(job)) continue;
                        response = busy();
                    }
                } else {
                    response = routes[job.route].answer(job.request);
                    if (!cheap) computed = true;
                }
                answer.response = std::move(*response);
            } catch (const std::exception&) {
                answer.response = plain_response(500, "");
            }
        }
        {
            std::lock_guard lock(mutex);
            answers.push_back(std::move(answer));
        }
        wake();
    }
}

// Whether a request may have its answer: with no login asked, or with one known to be right.
// A login never seen goes to the login's thread (Queued), or is refused 503 when too many
// wait for it.
HttpServer::Impl::Gate HttpServer::Impl::pass_login(Job& job, HttpResponse& refusal) {
    if (!job.login || job.logged_in) return Gate::Pass;
    const std::string_view authorization = field_value(job.request, "authorization");
    switch (authorization.empty() ? BasicAuth::Verdict::Denied
                                  : job.login->remembered(authorization)) {
        case BasicAuth::Verdict::Allowed:
            job.logged_in = true;
            return Gate::Pass;
        case BasicAuth::Verdict::Denied:
            refusal = login_wanted();
            return Gate::Refused;
        case BasicAuth::Verdict::Unknown:
            break;
    }
    {
        std::lock_guard lock(mutex);
        std::erase_if(login_jobs, [](const Job& j) { return j.gone->load(); });
        if (login_jobs.size() < kLoginQueue) {
            login_jobs.push_back(std::move(job));
            login_came.notify_one();
            return Gate::Queued;
        }
    }
    refusal = plain_response(503, "the view is busy checking logins");
    refusal.fields.emplace_back("Retry-After", std::to_string(limits.retry_after_s));
    return Gate::Refused;
}

// The login's thread: one bcrypt check at a time, at the lowest priority and at most half the
// time, for the logins that were never seen; a right one goes back to the cheap workers to be
// answered. It also reads
// the web configuration again when asked.
void HttpServer::Impl::check_logins() {
    give_way_to_the_monitor(19);
    for (;;) {
        Job job;
        bool reload = false;
        {
            std::unique_lock lock(mutex);
            login_came.wait(lock,
                            [&] { return !login_jobs.empty() || reload_wanted || workers_stop; });
            if (workers_stop) return;
            if (reload_wanted) {
                reload_wanted = false;
                reload = true;
            } else {
                job = std::move(login_jobs.front());
                login_jobs.pop_front();
            }
        }
        if (reload) {
            reload_access();
            continue;
        }
        if (job.gone->load()) continue;
        const auto began = Clock::now();
        const bool allowed = job.login->check(field_value(job.request, "authorization"));
        {
            // As long again without a check: bcrypt takes at most half of one processor,
            // whatever a flood of new logins asks (the queue answers the rest 503).
            std::unique_lock lock(mutex);
            login_came.wait_for(lock, Clock::now() - began, [&] { return workers_stop; });
            if (workers_stop) return;
        }
        if (allowed) {
            job.logged_in = true;
            {
                std::lock_guard lock(mutex);
                cheap_jobs.push_back(std::move(job));
            }
            cheap_came.notify_one();
            continue;
        }
        {
            std::lock_guard lock(mutex);
            answers.push_back(Answer{job.connection, login_wanted()});
        }
        wake();
    }
}

void HttpServer::Impl::reload_access() {
    std::string said;
    Priority priority = Priority::warning;  // unless it was read again
    try {
        WebAccess fresh = WebAccess::load(web_config);
        std::lock_guard lock(access_mutex);
        if (static_cast<bool>(fresh.tls) != static_cast<bool>(access.tls)) {
            said = "web config " + web_config + " would switch the view " +
                   (fresh.tls ? "to TLS" : "to plain HTTP") +
                   ", which takes a restart; keeping the one in use";
        } else {
            access = std::move(fresh);
            priority = Priority::notice;
            said = "web config " + web_config + " read again" +
                   (access.note.empty() ? "" : " (" + access.note + ")");
        }
    } catch (const std::exception& e) {
        said = std::string(e.what()) + "; keeping the web config in use";
    }
    errors << priority << program << ": " << said << "\n" << std::flush;
}

// False when the queue is full even without the requests whose clients have gone.
bool HttpServer::Impl::queue_expensive(Job& job) {
    {
        std::lock_guard lock(mutex);
        const auto limit = static_cast<std::size_t>(std::max(0, limits.expensive_queue));
        if (expensive_jobs.size() >= limit) {
            std::erase_if(expensive_jobs, [](const Job& j) { return j.gone->load(); });
            if (expensive_jobs.size() >= limit) return false;
        }
        expensive_jobs.push_back(std::move(job));
    }
    expensive_came.notify_one();
    return true;
}

HttpResponse HttpServer::Impl::busy() const {
    HttpResponse response = plain_response(503, "the view is busy with costly requests");
    response.fields.emplace_back("Retry-After", std::to_string(limits.retry_after_s));
    return response;
}

void HttpServer::Impl::accept_all() {
    for (int i = 0; i < kAcceptsPerWake; ++i) {
        const int fd = ::accept4(listen_fd, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
        if (fd < 0) {
            const int cause = errno;
            if (cause == EAGAIN || cause == EWOULDBLOCK) return;
            if (cause == EINTR || cause == ECONNABORTED || cause == EPROTO) continue;
            if ((cause == EMFILE || cause == ENFILE) && make_room()) continue;
            // Out of descriptors or memory with nothing to give back: new connections wait
            // in the kernel's backlog until some close.
            if (!told_descriptors) {
                errors << Priority::warning
                       << "rivo-monitor: the HTTP view cannot take more connections for now"
                       << errno_text(cause) << "\n";
                told_descriptors = true;
            }
            ::epoll_ctl(epoll_fd, EPOLL_CTL_DEL, listen_fd, nullptr);
            accepting = false;
            accept_again = Clock::now() + kAcceptPause;
            return;
        }
        if (connections.size() >= most_connections && !make_room()) {
            ::close(fd);  // every connection is being answered: this one must come back
            continue;
        }
        const int yes = 1;
        ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &yes, sizeof yes);
        // Left to grow by itself, a socket's send buffer takes up to megabytes of an answer
        // whether or not the client reads: a crowd of never-reading clients then costs the
        // kernel gigabytes and this thread a second of copying, while a scrape waits.
        if (limits.send_buffer_bytes > 0)
            ::setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &limits.send_buffer_bytes,
                         sizeof limits.send_buffer_bytes);
        auto owned = std::make_unique<Connection>();
        Connection& c = *owned;
        c.fd = fd;
        c.id = next_id++;
        c.phase_start = Clock::now();
        if (std::shared_ptr<const TlsContext> tls = current_tls()) {
            try {
                c.tls = std::make_shared<TlsSession>(std::move(tls));
            } catch (const std::exception&) {
                ::close(fd);  // no memory for it: this one must come back
                continue;
            }
            c.phase = Connection::Phase::Handshake;
        }
        connections.emplace(c.id, std::move(owned));
        epoll_event event{EPOLLIN, {.u64 = c.id}};
        ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, fd, &event);
        c.events = EPOLLIN;
        start_waiting(c);
    }
}

void HttpServer::Impl::read_request(Connection& c) {
    if (!c.pending.empty()) {
        const std::string bytes = std::move(c.pending);
        c.pending.clear();
        if (!feed(c, bytes)) return;
    }
    char buffer[16 * 1024];
    const ssize_t n = receive(c, buffer, sizeof buffer);
    if (n > 0) {
        // Data TLS already took off the connection waits for no event of the socket's.
        if (feed(c, std::string_view(buffer, static_cast<std::size_t>(n))) && c.tls &&
            c.tls->data_held())
            with_pending.push_back(c.id);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        close_connection(c);  // gone before its request was whole: nobody to answer
    }
}

ssize_t HttpServer::Impl::receive(Connection& c, char* buffer, std::size_t size) {
    if (!c.tls) return ::recv(c.fd, buffer, size, 0);
    const ssize_t n = tls_receive(c.fd, *c.tls, buffer, size);
    watch(c, reading_events(c));
    return n;
}

// What a reading connection waits for: its client's bytes, and room to send what TLS still
// has to say.
std::uint32_t HttpServer::Impl::reading_events(const Connection& c) const {
    return EPOLLIN | (c.tls && c.tls->has_outgoing() ? EPOLLOUT : 0U);
}

// A TLS client's part of the handshake, as it comes: only a whole record goes to a worker,
// so a client sending a byte at a time costs no worker more than one with its hello whole.
void HttpServer::Impl::handshake_bytes(Connection& c, std::uint32_t happened) {
    if ((happened & EPOLLOUT) && c.tls->has_outgoing()) {
        const Flushed flushed = tls_flush(c.fd, *c.tls);
        if (flushed == Flushed::Failed) {
            close_connection(c);
            return;
        }
        watch(c, reading_events(c));
    }
    if (!(happened & (EPOLLIN | EPOLLHUP | EPOLLERR))) return;
    char buffer[16 * 1024];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        close_connection(c);
        return;
    }
    if (n < 0) return;
    c.tls->take_in(std::string_view(buffer, static_cast<std::size_t>(n)));
    held_heads = held_heads - c.held + c.tls->held_in();
    c.held = c.tls->held_in();
    // Plain HTTP to the TLS port, or anything else that is not TLS: closed, never answered.
    if (!c.tls->looks_like_tls() || c.held > kHandshakeBytes) {
        close_connection(c);
        return;
    }
    if (c.tls->whole_record_held()) post_handshake(c);
}

void HttpServer::Impl::post_handshake(Connection& c) {
    c.phase = Connection::Phase::HandshakeWork;
    watch(c, EPOLLRDHUP);
    c.gone = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(mutex);
        handshake_jobs.push_back(Job{c.id, kNoRoute, {}, c.gone, c.tls});
    }
    cheap_came.notify_one();
}

void HttpServer::Impl::handshake_went(Connection& c, TlsSession::Step step) {
    const Flushed flushed = tls_flush(c.fd, *c.tls);
    held_heads = held_heads - c.held + c.tls->held_in();
    c.held = c.tls->held_in();
    c.gone.reset();
    if (step == TlsSession::Step::Failed || flushed == Flushed::Failed) {
        close_connection(c);  // the alert, when there was one, has gone out
        return;
    }
    if (step == TlsSession::Step::More) {
        c.phase = Connection::Phase::Handshake;
        watch(c, reading_events(c));
        // A second record may have come whole with the first.
        if (c.tls->whole_record_held()) post_handshake(c);
        return;
    }
    // Done: the request may have come with the handshake's last bytes, already read.
    held_heads -= c.held;
    c.held = 0;
    c.phase = Connection::Phase::Reading;
    watch(c, reading_events(c));
    if (c.tls->data_held()) with_pending.push_back(c.id);
}

// False when the connection is no longer reading (its request went on, or it was closed).
bool HttpServer::Impl::feed(Connection& c, std::string_view bytes) {
    const std::size_t taken = c.reader.feed(bytes);
    held_heads = held_heads - c.held + c.reader.held_bytes();
    c.held = c.reader.held_bytes();
    if (!c.first_byte_seen && c.reader.state() != HttpRequestReader::State::Waiting) {
        c.first_byte_seen = true;
        c.first_byte = Clock::now();
    }
    switch (c.reader.state()) {
        case HttpRequestReader::State::Complete:
            c.pending.assign(bytes.substr(taken));
            dispatch(c);
            return false;
        case HttpRequestReader::State::Failed: {
            c.pending.clear();
            c.keep_alive = false;
            c.minor_version = 1;
            c.head_only = false;
            start_answer(c, plain_response(c.reader.failure_status(), c.reader.failure_reason()));
            return false;
        }
        default:
            break;
    }
    while (held_heads > kHeldHeadsBudget && !waiting.empty()) {
        Connection* longest = waiting.front();
        const bool self = longest == &c;
        close_connection(*longest);
        if (self) return false;
    }
    return true;
}

void HttpServer::Impl::dispatch(Connection& c) {
    const HttpRequest& request = c.reader.request();
    c.minor_version = request.minor_version;
    c.keep_alive = request.keep_alive && c.answered + 1 < limits.keep_alive_requests;
    c.head_only = request.method == "HEAD";
    const auto route = std::find_if(routes.begin(), routes.end(),
                                    [&](const HttpRoute& r) { return r.path == request.path; });
    const bool post = request.method == "POST" && route != routes.end() && route->accepts_post;
    if (request.method != "GET" && request.method != "HEAD" && !post) {
        // No body is ever read, so nothing after this request could be told from it.
        c.keep_alive = false;
        HttpResponse refusal = plain_response(405, "this view only reads (GET, HEAD)");
        refusal.fields.emplace_back("Allow", "GET, HEAD");
        start_answer(c, refusal);
        return;
    }
    if (post && request.has_body) {
        c.keep_alive = false;
        start_answer(c, plain_response(413, "this view reads no request body"));
        return;
    }
    // With a login, even the 404 (which names the paths) waits for it, on a worker.
    std::shared_ptr<BasicAuth> login = current_login();
    if (route == routes.end() && !login) {
        start_answer(c, plain_response(404, not_found));
        return;
    }
    // A client that sent its request and closed at once (one of a flood) is owed nothing.
    if (route != routes.end() && route->cost == HttpCost::Expensive && peer_closed(c.fd)) {
        close_connection(c);
        return;
    }
    stop_waiting(c);
    held_heads -= c.held;
    c.held = 0;
    c.phase = Connection::Phase::Answering;
    watch(c, EPOLLRDHUP);
    c.gone = std::make_shared<std::atomic<bool>>(false);
    {
        std::lock_guard lock(mutex);
        cheap_jobs.push_back(
            Job{c.id,
                route == routes.end() ? kNoRoute : static_cast<std::size_t>(route - routes.begin()),
                request, c.gone, nullptr, std::move(login)});
    }
    cheap_came.notify_one();
}

void HttpServer::Impl::start_answer(Connection& c, const HttpResponse& response) {
    stop_waiting(c);
    held_heads -= c.held;
    c.held = 0;
    c.head = response_head(response, c.minor_version, c.keep_alive, std::time(nullptr));
    c.body = c.head_only ? nullptr : response.body;
    c.sent = 0;
    c.phase = Connection::Phase::Writing;
    c.phase_start = Clock::now();
    c.gone.reset();
    hold_answer(c);
    // Past the budget, the connections that have been taking their answers longest make room
    // (never this one: an answer larger than the budget alone still goes out).
    while (unsent_bytes > limits.unsent_bytes && writing.front() != &c) abandon(*writing.front());
    write_answer(c);
}

void HttpServer::Impl::hold_answer(Connection& c) {
    unsent_bytes += c.head.size();
    if (c.body && answer_users[c.body.get()]++ == 0) unsent_bytes += c.body->size();
    c.in_writing = writing.insert(writing.end(), &c);
    c.writing = true;
}

void HttpServer::Impl::release_answer(Connection& c) {
    if (!c.writing) return;
    writing.erase(c.in_writing);
    c.writing = false;
    unsent_bytes -= c.head.size();
    if (!c.body) return;
    const auto users = answer_users.find(c.body.get());
    if (--users->second == 0) {
        unsent_bytes -= c.body->size();
        answer_users.erase(users);
    }
}

// Sends what the socket takes now; the rest when epoll says there is room again.
void HttpServer::Impl::write_answer(Connection& c) {
    const std::size_t body_size = c.body ? c.body->size() : 0;
    const std::size_t total = c.head.size() + body_size;
    while (c.sent < total) {
        iovec parts[2];
        int count = 0;
        if (c.sent < c.head.size()) {
            parts[count++] = {c.head.data() + c.sent, c.head.size() - c.sent};
        }
        const std::size_t body_sent = c.sent > c.head.size() ? c.sent - c.head.size() : 0;
        if (body_sent < body_size) {
            parts[count++] = {const_cast<char*>(c.body->data()) + body_sent, body_size - body_sent};
        }
        msghdr message{};
        message.msg_iov = parts;
        message.msg_iovlen = static_cast<std::size_t>(count);
        const ssize_t n = c.tls ? tls_send(c.fd, *c.tls, parts, count)
                                : ::sendmsg(c.fd, &message, MSG_NOSIGNAL | MSG_DONTWAIT);
        if (n > 0) {
            c.sent += static_cast<std::size_t>(n);
        } else if (n < 0 && errno == EINTR) {
            continue;
        } else if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            watch(c, EPOLLOUT);
            return;
        } else {
            close_connection(c);
            return;
        }
    }
    // Over TLS, the last record must have gone out too.
    if (c.tls) {
        const Flushed flushed = tls_flush(c.fd, *c.tls);
        if (flushed == Flushed::NotNow) {
            watch(c, EPOLLOUT);
            return;
        }
        if (flushed == Flushed::Failed) {
            close_connection(c);
            return;
        }
    }
    answered(c);
}

void HttpServer::Impl::answered(Connection& c) {
    ++c.answered;
    release_answer(c);
    c.head.clear();
    c.head.shrink_to_fit();
    c.body.reset();
    c.phase_start = Clock::now();
    if (!c.keep_alive) {
        if (c.tls) {
            c.tls->close();  // close_notify, when the socket takes it now
            tls_flush(c.fd, *c.tls);
        }
        ::shutdown(c.fd, SHUT_WR);
        c.pending.clear();
        c.phase = Connection::Phase::Lingering;
        c.lingered = 0;
    } else {
        c.reader.reset();
        c.first_byte_seen = false;
        c.phase = Connection::Phase::Reading;
        if (!c.pending.empty() || (c.tls && c.tls->data_held())) with_pending.push_back(c.id);
    }
    start_waiting(c);
    watch(c, c.phase == Connection::Phase::Reading ? reading_events(c) : EPOLLIN);
}

void HttpServer::Impl::linger(Connection& c) {
    char buffer[16 * 1024];
    const ssize_t n = ::recv(c.fd, buffer, sizeof buffer, 0);
    if (n > 0) {
        c.lingered += static_cast<std::size_t>(n);
        if (c.lingered > kLingerBytes) close_connection(c);
    } else if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)) {
        close_connection(c);
    }
}

void HttpServer::Impl::take_answers() {
    std::uint64_t count = 0;
    [[maybe_unused]] const ssize_t n = ::read(wake_fd, &count, sizeof count);
    std::deque<Answer> done;
    {
        std::lock_guard lock(mutex);
        done.swap(answers);
    }
    for (const Answer& answer : done) {
        const auto found = connections.find(answer.connection);
        if (found == connections.end()) continue;  // the client left meanwhile
        Connection& c = *found->second;
        if (answer.handshake && c.phase == Connection::Phase::HandshakeWork) {
            handshake_went(c, *answer.handshake);
        } else if (!answer.handshake && c.phase == Connection::Phase::Answering) {
            start_answer(c, answer.response);
        }
    }
}

void HttpServer::Impl::sweep(Clock::time_point now) {
    if (!accepting && now >= accept_again) {
        epoll_event event{EPOLLIN, {.u64 = kListenId}};
        ::epoll_ctl(epoll_fd, EPOLL_CTL_ADD, listen_fd, &event);
        accepting = true;
    }
    const auto read_timeout = std::chrono::seconds(limits.read_timeout_s);
    std::vector<Connection*> late, timed_out;
    for (auto& entry : connections) {
        Connection& c = *entry.second;
        switch (c.phase) {
            case Connection::Phase::Handshake:
                // A handshake half done is silence too: closed, as it can be told nothing.
                if (now - c.phase_start >= read_timeout + silence_spread(c.id)) late.push_back(&c);
                break;
            case Connection::Phase::HandshakeWork:
                break;
            case Connection::Phase::Reading:
                if (c.first_byte_seen) {
                    if (now - c.first_byte >= read_timeout) timed_out.push_back(&c);
                } else if (now - c.phase_start >=
                           (c.answered == 0 ? read_timeout
                                            : std::chrono::seconds(limits.keep_alive_s)) +
                               silence_spread(c.id)) {
                    late.push_back(&c);
                }
                break;
            case Connection::Phase::Answering:
                break;
            case Connection::Phase::Writing:
                if (now - c.phase_start >=
                    std::chrono::seconds(limits.write_timeout_s) + silence_spread(c.id))
                    late.push_back(&c);
                break;
            case Connection::Phase::Lingering:
                if (now - c.phase_start >= kLinger) late.push_back(&c);
                break;
        }
    }
    // Silence is closed silently; a request begun but not finished is told why.
    for (Connection* c : late) {
        if (c->phase == Connection::Phase::Writing) {
            abandon(*c);
        } else {
            close_connection(*c);
        }
    }
    for (Connection* c : timed_out) {
        c->keep_alive = false;
        c->head_only = false;
        c->pending.clear();
        start_answer(*c, plain_response(408, "the request did not come whole in time"));
    }
}

void HttpServer::Impl::watch(Connection& c, std::uint32_t events) {
    if (c.events == events) return;
    epoll_event event{events, {.u64 = c.id}};
    ::epoll_ctl(epoll_fd, EPOLL_CTL_MOD, c.fd, &event);
    c.events = events;
}

void HttpServer::Impl::start_waiting(Connection& c) {
    stop_waiting(c);
    c.in_waiting = waiting.insert(waiting.end(), &c);
    c.waiting = true;
}

void HttpServer::Impl::stop_waiting(Connection& c) {
    if (!c.waiting) return;
    waiting.erase(c.in_waiting);
    c.waiting = false;
}

// At the limit: a connection that has been taking its answer for over a second goes first (a
// client that never reads), then the one that has waited longest for its request (which may
// be a good client between two requests), then any writer.
bool HttpServer::Impl::make_room() {
    if (!writing.empty() && Clock::now() - writing.front()->phase_start >= kStuckWriting) {
        abandon(*writing.front());
        return true;
    }
    if (shed_longest_waiting()) return true;
    if (writing.empty()) return false;
    abandon(*writing.front());
    return true;
}

bool HttpServer::Impl::shed_longest_waiting() {
    if (waiting.empty()) return false;
    close_connection(*waiting.front());
    return true;
}

// Closes a connection whose client stopped taking its answer: with a reset, so that the
// kernel drops what it still holds for it at once instead of keeping it for a reader that
// will never come (and the client learns it is gone).
void HttpServer::Impl::abandon(Connection& c) {
    const struct ::linger now { 1, 0 };
    ::setsockopt(c.fd, SOL_SOCKET, SO_LINGER, &now, sizeof now);
    close_connection(c);
}

void HttpServer::Impl::close_connection(Connection& c) {
    stop_waiting(c);
    release_answer(c);
    if (c.gone) c.gone->store(true);
    held_heads -= c.held;
    ::close(c.fd);  // also takes it out of epoll
    connections.erase(c.id);
}

std::shared_ptr<const TlsContext> HttpServer::Impl::current_tls() const {
    std::lock_guard lock(access_mutex);
    return access.tls;
}

std::shared_ptr<BasicAuth> HttpServer::Impl::current_login() const {
    std::lock_guard lock(access_mutex);
    return access.login;
}

HttpServer::HttpServer(std::vector<HttpRoute> routes, std::ostream& errors, Limits limits)
    : impl_(std::make_shared<Impl>(std::move(routes), errors, limits)) {}

HttpServer::~HttpServer() {
    if (impl_) stop_within(1e9);
}

void HttpServer::use_web_config(const std::string& path, const std::string& program) {
    WebAccess access = WebAccess::load(path);
    if (!access.note.empty())
        impl_->errors << Priority::notice << program << ": web config " << path << ": "
                      << access.note << "\n";
    std::lock_guard lock(impl_->access_mutex);
    impl_->access = std::move(access);
    impl_->web_config = path;
    impl_->program = program;
}

void HttpServer::reload_web_config() {
    if (!impl_ || impl_->web_config.empty()) return;
    {
        std::lock_guard lock(impl_->mutex);
        impl_->reload_wanted = true;
    }
    impl_->login_came.notify_one();
}

bool HttpServer::serves_tls() const {
    return impl_ && impl_->current_tls() != nullptr;
}

void HttpServer::start(const HttpAddress& address) {
    Impl& impl = *impl_;
    impl.listen_on(address);
    if (!impl.web_config.empty()) impl.login_thread = std::thread([&impl] { impl.check_logins(); });
    for (int i = 0; i < std::max(1, impl.limits.workers); ++i)
        impl.workers.emplace_back([&impl] { impl.work(HttpCost::Cheap); });
    for (int i = 0; i < std::max(1, impl.limits.expensive_workers); ++i)
        impl.workers.emplace_back([&impl] { impl.work(HttpCost::Expensive); });
    // The thread holds the server too, so that one left running at the end stays valid; it
    // joins the workers before it lets go.
    impl.thread = std::thread([keep = impl_] { keep->run(); });
}

int HttpServer::port() const {
    return impl_->port;
}

bool HttpServer::stop_within(double grace_s) {
    if (!impl_) return true;
    Impl& impl = *impl_;
    if (!impl.thread.joinable()) {
        impl_.reset();
        return true;
    }
    impl.stopping.store(true);
    impl.wake();
    auto finished = impl.finished.get_future();
    if (finished.wait_for(std::chrono::duration<double>(grace_s)) != std::future_status::ready) {
        impl.thread.detach();  // it keeps its own reference to the server
        impl_.reset();
        return false;
    }
    impl.thread.join();
    impl_.reset();
    return true;
}

}  // namespace rivo::http
