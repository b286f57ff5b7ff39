#include "web/history_loader.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <fstream>
#include <limits>
#include <ostream>
#include <vector>

#include "base/priority_lines.hpp"

namespace rivo::web {

namespace {

std::uint64_t file_length(const std::string& path) {
    struct stat info {};
    if (::stat(path.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) return 0;
    return static_cast<std::uint64_t>(info.st_size);
}

}  // namespace

HistoryLoader::HistoryLoader(std::string path, HistoryStore& store, double now_utc_s,
                             std::ostream& errors)
    : path_(std::move(path)),
      store_(store),
      length_(file_length(path_)),
      now_utc_s_(now_utc_s),
      errors_(errors) {}

HistoryLoader::~HistoryLoader() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
}

void HistoryLoader::note_unreadable(analysis::StabilityDocument& document) const {
    // The store's lock orders this thread's reading after the loader's writing.
    if (!store_.past_done()) return;
    document.unreadable_rows = unreadable_;
    document.first_unreadable = first_;
}

void HistoryLoader::start() {
    if (length_ == 0) {
        store_.mark_past_done();
        if (done_) done_();
        return;
    }
    thread_ = std::thread([this] {
        // This thread alone: the main loop keeps its priority.
        ::setpriority(PRIO_PROCESS, static_cast<id_t>(::gettid()), 19);
        SetAside aside;
        bool headerless = false;
        auto past = read_log(path_, length_, store_.span_s(), now_utc_s_, stop_, unreadable_,
                             first_, aside, &headerless, row_);
        if (headerless) {
            errors_ << Priority::warning
                    << ("rivo-monitor: the data log " + path_ +
                        " has no header row (cut by a copy-truncate?); its past is read under "
                        "the columns written now\n")
                    << std::flush;
        }
        if (!stop_) store_.add_past(std::move(past), aside, now_utc_s_);
        store_.mark_past_done();
        if (done_ && !stop_) done_();
    });
}

std::vector<HistoryRecord> HistoryLoader::read_log(
    const std::string& path, std::uint64_t length, double span_s, double now_utc_s,
    const std::atomic<bool>& stop, long long& unreadable,
    std::optional<analysis::UnreadableRow>& first, SetAside& aside, bool* headerless,
    const std::function<void(const analysis::LoggedReport&)>& row) {
    std::vector<HistoryRecord> past;
    past.reserve(static_cast<std::size_t>(std::min<std::uint64_t>(length / 96 + 16, 1u << 24)));
    const double oldest = now_utc_s - span_s, newest = now_utc_s + kFutureAllowance_s;
    // Rows within the span of the newest row read are held too: a clock at start more than
    // the span past the log (far ahead at boot) holds the log's past back from its own newest
    // row (HistoryStore::add_past). The rest goes once so many rows have come since the last
    // look (counted from what that look left, so that each look is paid for by as many rows).
    double newest_read = -std::numeric_limits<double>::infinity();
    const auto keep_from = [&] { return std::min(oldest, newest_read - span_s); };
    constexpr std::size_t kLookEvery = 1 << 16;
    std::size_t next_look = kLookEvery;
    const auto drop_old = [&] {
        const double from = keep_from();
        const auto gone = std::remove_if(past.begin(), past.end(), [from](const HistoryRecord& h) {
            return !(h.utc_s >= from);
        });
        aside.too_old += past.end() - gone;
        past.erase(gone, past.end());
        next_look = past.size() + kLookEvery;
    };
    analysis::LogReader reader([&](const analysis::LoggedReport& r) {
        // Set aside as they come, so that a year of log never lies in memory whole.
        if (r.host_utc_s > newest) {
            ++aside.future;
            return;
        }
        if (row) row(r);
        newest_read = std::max(newest_read, r.host_utc_s);
        if (!(r.host_utc_s >= keep_from())) {
            ++aside.too_old;
            return;
        }
        past.push_back(history_record(r));
        if (past.size() >= next_look) drop_old();
    });
    std::ifstream in(path, std::ios::binary);
    reader.begin_file(path);
    std::vector<char> chunk(1 << 16);
    std::uint64_t left = length;
    while (in && left > 0 && !stop) {
        const auto want = static_cast<std::streamsize>(std::min<std::uint64_t>(left, chunk.size()));
        in.read(chunk.data(), want);
        const auto got = in.gcount();
        if (got <= 0) break;
        reader.feed({chunk.data(), static_cast<std::size_t>(got)});
        left -= static_cast<std::uint64_t>(got);
    }
    const analysis::FileVerdict verdict = reader.end_file();
    drop_old();
    if (headerless) *headerless = verdict.headerless;
    unreadable = reader.unreadable_rows();
    first = reader.first_unreadable();
    // A host clock stepped back leaves rows out of order; the charts need time order.
    const auto earlier = [](const HistoryRecord& a, const HistoryRecord& b) {
        return a.utc_s < b.utc_s;
    };
    if (!std::is_sorted(past.begin(), past.end(), earlier))
        std::stable_sort(past.begin(), past.end(), earlier);
    return past;
}

}  // namespace rivo::web
