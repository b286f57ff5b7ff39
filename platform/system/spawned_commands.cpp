#include "platform/system/spawned_commands.hpp"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/eventfd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <set>

extern char** environ;

namespace rivo {

namespace {

// What a child must not inherit of the monitor's environment: the monitor's own settings (the
// unit's RIVO_OPTIONS and RIVO_HTTP, the broker's password), which are no part of an event and
// one of which is a secret, and the service manager's notify socket and watchdog, which are the
// monitor's alone. The event's RIVO_ variables are set by the command; other RIVO_ variables are
// the command's own settings (the examples' RIVO_MAIL_TO, RIVO_WEBHOOK_URL) and pass.
bool withheld(const std::string& name) {
    return name == "RIVO_OPTIONS" || name == "RIVO_HTTP" || name == "RIVO_MQTT_PASSWORD" ||
           name == "NOTIFY_SOCKET" || name == "WATCHDOG_USEC" || name == "WATCHDOG_PID";
}

std::string name_of(const std::string& entry) {
    return entry.substr(0, entry.find('='));
}

std::vector<std::string> child_environment(const std::vector<std::string>& set) {
    std::set<std::string> replaced;
    for (const std::string& entry : set) replaced.insert(name_of(entry));
    std::vector<std::string> env;
    for (char** e = environ; e != nullptr && *e != nullptr; ++e) {
        const std::string entry(*e);
        const std::string name = name_of(entry);
        if (!withheld(name) && replaced.count(name) == 0) env.push_back(entry);
    }
    env.insert(env.end(), set.begin(), set.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& texts) {
    std::vector<char*> out;
    for (std::string& t : texts) out.push_back(t.data());
    out.push_back(nullptr);
    return out;
}

double now_s() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

int open_pidfd(pid_t pid) {
#ifdef SYS_pidfd_open
    return static_cast<int>(::syscall(SYS_pidfd_open, pid, 0));
#else
    (void)pid;
    return -1;
#endif
}

// What a command printed: passed on line by line up to kOutputLimit bytes, then only counted.
struct Output {
    std::string pending;  // a partial last line, kept for more
    std::size_t passed = 0;
    unsigned long long dropped = 0;
};

void pass_line(Output& out, std::string line, bool ended, const SpawnedCommands::Say& say,
               const std::string& label) {
    const std::size_t room = CommandRunner::kOutputLimit - out.passed;
    const std::size_t size = line.size() + (ended ? 1 : 0);  // with its line end
    if (size > room) {
        out.dropped += size - room;
        if (room == 0) return;
        line.resize(room);
    }
    out.passed += std::min(size, room);
    say(6, label + ": " + line);
}

// Passes on the whole lines gathered; keeps a partial last line for more.
void pass_lines(Output& out, const SpawnedCommands::Say& say, const std::string& label,
                bool flush) {
    std::string& pending = out.pending;
    std::size_t start = 0;
    for (std::size_t end; (end = pending.find('\n', start)) != std::string::npos; start = end + 1)
        pass_line(out, pending.substr(start, end - start), true, say, label);
    pending.erase(0, start);
    // A program that prints without line ends still shows, in pieces.
    if (!pending.empty() && (flush || pending.size() > 4096)) {
        pass_line(out, std::move(pending), false, say, label);
        pending.clear();
    }
}

std::string status_text(int status) {
    if (WIFEXITED(status)) return "exited with status " + std::to_string(WEXITSTATUS(status));
    if (WIFSIGNALED(status)) {
        const char* name = ::sigabbrev_np(WTERMSIG(status));
        return "ended by signal " + std::to_string(WTERMSIG(status)) +
               (name ? std::string(" (SIG") + name + ")" : std::string());
    }
    return "ended with wait status " + std::to_string(status);
}

}  // namespace

bool is_executable_file(const std::string& path, std::string& why) {
    struct stat st {};
    if (::stat(path.c_str(), &st) != 0) {
        why = path + ": " + std::strerror(errno);
        return false;
    }
    if (!S_ISREG(st.st_mode)) {
        why = path + ": not a regular file";
        return false;
    }
    if (::access(path.c_str(), X_OK) != 0) {
        why = path + ": not executable (" + std::strerror(errno) + ")";
        return false;
    }
    return true;
}

SpawnedCommands::SpawnedCommands(Say say, double time_limit_s, double stop_grace_s)
    : say_(std::move(say)), time_limit_s_(time_limit_s), stop_grace_s_(stop_grace_s) {
    stop_fd_ = ::eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
    thread_ = std::thread([this] { run(); });
}

SpawnedCommands::~SpawnedCommands() {
    {
        std::unique_lock lock(mutex_);
        idle_.wait_for(lock, std::chrono::duration<double>(stop_grace_s_),
                       [this] { return queue_.empty() && !running_; });
        stopping_ = true;
        queue_.clear();
    }
    wake_.notify_all();
    if (stop_fd_ >= 0) {
        const std::uint64_t one = 1;
        [[maybe_unused]] const auto n = ::write(stop_fd_, &one, sizeof one);
    }
    thread_.join();
    if (stop_fd_ >= 0) ::close(stop_fd_);
}

bool SpawnedCommands::submit(Command command) {
    {
        std::lock_guard lock(mutex_);
        if (stopping_ || queue_.size() >= kQueueLimit) return false;
        queue_.push_back(std::move(command));
    }
    wake_.notify_one();
    return true;
}

void SpawnedCommands::run() {
    for (;;) {
        Command command;
        {
            std::unique_lock lock(mutex_);
            wake_.wait(lock, [this] { return stopping_ || !queue_.empty(); });
            if (stopping_) return;
            command = std::move(queue_.front());
            queue_.pop_front();
            running_ = true;
        }
        run_one(command);
        {
            std::lock_guard lock(mutex_);
            running_ = false;
        }
        idle_.notify_all();
    }
}

void SpawnedCommands::run_one(const Command& command) {
    int out[2];
    if (::pipe2(out, O_CLOEXEC) != 0) {
        say_(4, command.label + ": not started: " + std::strerror(errno));
        return;
    }
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_adddup2(&actions, out[1], 2);
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    // A group of its own, so the kill reaches what it started too; the signals the monitor
    // ignores or blocks (SIGPIPE, SIGXFSZ, SIGHUP) back at their defaults.
    sigset_t none, defaults;
    sigemptyset(&none);
    sigemptyset(&defaults);
    for (const int s : {SIGPIPE, SIGXFSZ, SIGHUP, SIGINT, SIGTERM}) sigaddset(&defaults, s);
    posix_spawnattr_setpgroup(&attributes, 0);
    posix_spawnattr_setsigmask(&attributes, &none);
    posix_spawnattr_setsigdefault(&attributes, &defaults);
    posix_spawnattr_setflags(
        &attributes, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
    std::vector<std::string> argv_texts{command.path};
    argv_texts.insert(argv_texts.end(), command.args.begin(), command.args.end());
    std::vector<std::string> env_texts = child_environment(command.environment);
    std::vector<char*> argv = pointers(argv_texts), envp = pointers(env_texts);
    pid_t pid = -1;
    const int spawned =
        ::posix_spawn(&pid, command.path.c_str(), &actions, &attributes, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    posix_spawnattr_destroy(&attributes);
    ::close(out[1]);
    if (spawned != 0) {
        ::close(out[0]);
        say_(4, command.label + ": not started: " + std::strerror(spawned));
        return;
    }
    const int pidfd = open_pidfd(pid);
    const double deadline_s = now_s() + time_limit_s_;
    Output output;
    bool output_open = true, exited = false, killed = false;
    int status = 0;
    char buffer[4096];
    while (!exited) {
        pollfd fds[3] = {{out[0], static_cast<short>(output_open ? POLLIN : 0), 0},
                         {pidfd, POLLIN, 0},
                         {stop_fd_, POLLIN, 0}};
        const double left_s = deadline_s - now_s();
        // Without a pidfd, the child's end is looked for every tenth of a second.
        const int timeout_ms =
            left_s <= 0 ? 0
                        : static_cast<int>(std::min(left_s, pidfd >= 0 ? 3600.0 : 0.1) * 1000) + 1;
        ::poll(fds, 3, timeout_ms);
        if (output_open && (fds[0].revents & (POLLIN | POLLHUP)) != 0) {
            const ssize_t n = ::read(out[0], buffer, sizeof buffer);
            if (n > 0) {
                output.pending.append(buffer, static_cast<std::size_t>(n));
                pass_lines(output, say_, command.label, false);
            } else if (n == 0 || errno != EINTR) {
                output_open = false;
            }
        }
        if (::waitpid(pid, &status, WNOHANG) == pid) {
            exited = true;
            break;
        }
        const bool stop = (fds[2].revents & POLLIN) != 0;
        if (stop || now_s() >= deadline_s) {
            ::kill(-pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            killed = !stop;
            exited = true;
        }
    }
    // What it printed just before it ended; a program it left running may hold the pipe
    // open, so only what is there already.
    ::fcntl(out[0], F_SETFL, O_NONBLOCK);
    for (ssize_t n; output_open && (n = ::read(out[0], buffer, sizeof buffer)) > 0;)
        output.pending.append(buffer, static_cast<std::size_t>(n));
    pass_lines(output, say_, command.label, true);
    if (output.dropped > 0) {
        say_(4, command.label + ": " + std::to_string(output.dropped) +
                    " more bytes of its output dropped (the first " +
                    std::to_string(kOutputLimit / 1024) + " KB are passed on)");
    }
    ::close(out[0]);
    if (pidfd >= 0) ::close(pidfd);
    if (killed) {
        char limit[32];
        std::snprintf(limit, sizeof limit, "%g", time_limit_s_);
        say_(4, command.label + ": killed after " + limit + " s");
    } else if (!(WIFEXITED(status) && WEXITSTATUS(status) == 0)) {
        say_(4, command.label + ": " + status_text(status));
    }
}

}  // namespace rivo
