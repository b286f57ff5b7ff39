#include "programs/monitor/view_memory.hpp"

#include <atomic>
#include <chrono>

#if defined(__GLIBC__)
#include <malloc.h>
#endif

namespace rivo {

namespace {

// Past this a block is mapped on its own: the answers of /history.json and /stability.json
// are larger, a report's row and a /metrics text smaller.
constexpr int kMappedFrom_bytes = 256 * 1024;
// Free memory at the heap's top beyond this goes back at once.
constexpr int kTrimFrom_bytes = 1024 * 1024;

}  // namespace

void hold_view_memory() {
#if defined(__GLIBC__)
    mallopt(M_ARENA_MAX, 1);
    mallopt(M_MMAP_THRESHOLD, kMappedFrom_bytes);
    mallopt(M_TRIM_THRESHOLD, kTrimFrom_bytes);
#endif
}

void give_view_memory_back() {
#if defined(__GLIBC__)
    static std::atomic<long long> last_ms{-1000000};
    const long long now_ms = std::chrono::duration_cast<std::chrono::milliseconds>(
                                 std::chrono::steady_clock::now().time_since_epoch())
                                 .count();
    long long last = last_ms.load();
    if (now_ms - last < 1000 || !last_ms.compare_exchange_strong(last, now_ms)) return;
    malloc_trim(0);
#endif
}

}  // namespace rivo
