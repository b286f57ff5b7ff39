#include "out/http_server.hpp"

// The one file that sees the HTTP library.
#include <httplib.h>

#include <cerrno>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <future>
#include <mutex>
#include <ostream>
#include <stdexcept>
#include <thread>
#include <vector>

#include "out/status_page.hpp"

namespace rivo {

namespace {

// A fixed set of workers and a short queue. When the queue is full the accepting thread waits
// here, so further connections wait in the kernel's listen backlog and cost the process
// neither memory nor descriptors; once the server is stopping it goes through at once (the
// stopped server closes such a connection unanswered).
class BoundedPool : public httplib::TaskQueue {
  public:
    BoundedPool(int workers, int most_waiting, const std::atomic<bool>& stopping)
        : most_waiting_(static_cast<std::size_t>(most_waiting)), stopping_(stopping) {
        for (int i = 0; i < workers; ++i) threads_.emplace_back([this] { work(); });
    }
    ~BoundedPool() override { shutdown(); }

    void enqueue(std::function<void()> task) override {
        std::unique_lock lock(mutex_);
        while (waiting_.size() >= most_waiting_ && !stopping_.load())
            room_.wait_for(lock, std::chrono::milliseconds(50));
        waiting_.push_back(std::move(task));
        work_.notify_one();
    }

    void shutdown() override {
        {
            std::lock_guard lock(mutex_);
            if (shut_down_) return;
            shut_down_ = true;
        }
        work_.notify_all();
        room_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

  private:
    void work() {
        for (;;) {
            std::function<void()> task;
            {
                std::unique_lock lock(mutex_);
                work_.wait(lock, [&] { return !waiting_.empty() || shut_down_; });
                if (waiting_.empty()) return;  // shut down with nothing left
                task = std::move(waiting_.front());
                waiting_.pop_front();
                room_.notify_one();
            }
            task();  // answers one connection and closes it; a stopped server closes at once
        }
    }

    const std::size_t most_waiting_;
    const std::atomic<bool>& stopping_;
    std::mutex mutex_;
    std::condition_variable work_, room_;
    std::deque<std::function<void()>> waiting_;
    std::vector<std::thread> threads_;
    bool shut_down_ = false;
};

constexpr const char* kContentSecurity =
    "default-src 'none'; img-src 'self'; connect-src 'self'; style-src 'unsafe-inline'; "
    "script-src 'unsafe-inline'; base-uri 'none'; form-action 'none'; frame-ancestors 'none'";

void plain_error(httplib::Response& response, int status, const std::string& text) {
    response.status = status;
    response.set_content(text + "\n", "text/plain; charset=utf-8");
}

}  // namespace

struct HttpServer::Impl {
    Impl(const SnapshotStore& s, const SerialLine& l, std::string v, std::ostream& e, Limits lim)
        : store(s), line(l), version(std::move(v)), errors(e), limits(lim) {}

    void set_up();
    void serve();

    const SnapshotStore& store;
    const SerialLine& line;
    const std::string version;
    std::ostream& errors;
    const Limits limits;
    httplib::Server server;
    std::atomic<bool> stopping{false};
    HttpAddress address;
    int port = 0;
    std::thread thread;
    std::promise<void> finished;
};

void HttpServer::Impl::set_up() {
    server.new_task_queue = [this] {
        return new BoundedPool(limits.workers, limits.waiting, stopping);
    };
    // The library's default also sets SO_REUSEPORT, which lets a second monitor (or any
    // program of the same user) listen on the same port and take half the requests unseen.
    // SO_REUSEADDR alone still allows a restart while old connections linger in TIME_WAIT.
    server.set_socket_options([](socket_t sock) {
        int yes = 1;
        setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof yes);
    });
    server.set_read_timeout(limits.read_timeout_s, 0);
    server.set_write_timeout(limits.write_timeout_s, 0);
    server.set_keep_alive_timeout(limits.keep_alive_s);
    server.set_keep_alive_max_count(static_cast<std::size_t>(limits.keep_alive_requests));
    server.set_payload_max_length(limits.body_bytes);
    server.set_default_headers({{"X-Content-Type-Options", "nosniff"},
                                {"Cache-Control", "no-store"},
                                {"Referrer-Policy", "no-referrer"}});

    // Read-only: anything but GET and HEAD is refused before a body is read.
    server.set_pre_routing_handler(
        [](const httplib::Request& request, httplib::Response& response) {
            if (request.method == "GET" || request.method == "HEAD")
                return httplib::Server::HandlerResponse::Unhandled;
            plain_error(response, 405, "405 Method Not Allowed: this view only reads (GET, HEAD)");
            response.set_header("Allow", "GET, HEAD");
            response.set_header("Connection", "close");
            return httplib::Server::HandlerResponse::Handled;
        });
    server.set_error_handler([](const httplib::Request&, httplib::Response& response) {
        if (!response.body.empty()) return;
        if (response.status == 404) {
            plain_error(response, 404,
                        "404 Not Found: try /, /screen.png, /status.json or /metrics");
        } else {
            plain_error(response, response.status, std::to_string(response.status));
        }
    });
    server.set_exception_handler(
        [](const httplib::Request&, httplib::Response& response, std::exception_ptr) {
            plain_error(response, 500, "500 Internal Server Error");
        });

    server.Get("/", [this](const httplib::Request& request, httplib::Response& response) {
        const auto snapshot = store.latest();
        response.set_header("Content-Security-Policy", kContentSecurity);
        response.set_content(
            status_page(*snapshot, line.connected(), page_scale(request.get_param_value("scale"))),
            "text/html; charset=utf-8");
    });
    server.Get("/values", [this](const httplib::Request&, httplib::Response& response) {
        const auto snapshot = store.latest();
        response.set_content(values_html(*snapshot, line.connected()), "text/html; charset=utf-8");
    });
    server.Get("/screen.png", [this](const httplib::Request&, httplib::Response& response) {
        const auto snapshot = store.latest();
        if (snapshot->png.empty()) {
            plain_error(response, 503, "503 Service Unavailable: no status report drawn yet");
            response.set_header("Retry-After", "6");
            return;
        }
        response.set_header("X-Rivo-Report", std::to_string(snapshot->reports));
        // The response keeps the snapshot alive while it is written, however slowly.
        response.set_content_provider(
            snapshot->png.size(), "image/png",
            [snapshot](std::size_t offset, std::size_t length, httplib::DataSink& sink) {
                return sink.write(snapshot->png.data() + offset, length);
            });
    });
    server.Get("/status.json", [this](const httplib::Request&, httplib::Response& response) {
        const auto snapshot = store.latest();
        response.set_content(status_json(*snapshot, line.connected()), "application/json");
    });
    server.Get("/metrics", [this](const httplib::Request&, httplib::Response& response) {
        const auto snapshot = store.latest();
        response.set_content(metrics_text(*snapshot, line.connected(), version),
                             "text/plain; version=0.0.4; charset=utf-8");
    });
}

// Answers until stopped. Should the library's accept loop give up (an accept error other
// than running out of descriptors), the view says so once and listens again.
void HttpServer::Impl::serve() {
    bool told = false;
    while (!stopping.load()) {
        server.listen_after_bind();
        if (stopping.load()) break;
        if (!told) {
            errors << "rivo-monitor: the HTTP view stopped accepting connections; listening "
                      "again\n";
            told = true;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(500));
        if (!stopping.load() && !server.bind_to_port(address.host, port)) continue;
    }
    finished.set_value();
}

HttpServer::HttpServer(const SnapshotStore& store, const SerialLine& line, std::string version,
                       std::ostream& errors, Limits limits)
    : impl_(std::make_shared<Impl>(store, line, std::move(version), errors, limits)) {
    impl_->set_up();
}

HttpServer::~HttpServer() {
    if (impl_) stop_within(1e9);
}

void HttpServer::start(const HttpAddress& address) {
    Impl& impl = *impl_;
    impl.address = address;
    errno = 0;
    if (address.port == 0) {
        impl.port = impl.server.bind_to_any_port(address.host);
    } else {
        impl.port = impl.server.bind_to_port(address.host, address.port) ? address.port : -1;
    }
    if (impl.port <= 0) {
        const int cause = errno;
        throw std::runtime_error("cannot listen on " + url_authority(address.host, address.port) +
                                 (cause != 0 ? std::string(": ") + std::strerror(cause) : ""));
    }
    // The thread holds the server too, so that one left running at the end stays valid.
    impl.thread = std::thread([keep = impl_] { keep->serve(); });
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
    impl.server.stop();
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

}  // namespace rivo
