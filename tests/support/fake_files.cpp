#include "tests/support/fake_files.hpp"

#include "base/failure.hpp"

namespace rivo::testing {

void FakeFiles::put(const std::string& path, std::string bytes) {
    files_[path] = File{std::move(bytes), "", false};
}

void FakeFiles::fail_with(const std::string& path, std::string message) {
    files_[path] = File{"", std::move(message), false};
}

void FakeFiles::never_delivers(const std::string& path) {
    files_[path] = File{"", "", true};
}

std::string FakeFiles::read_front(const std::string& path, std::size_t limit,
                                  const WaitTick& tick) {
    ++reads_;
    if (path.find('\0') != std::string::npos) fail(message::kBadFileName);
    const auto found = files_.find(path);
    if (found == files_.end()) fail(message::kFileNotFound);
    const File& file = found->second;
    if (!file.failure.empty()) fail(file.failure);
    while (file.never_delivers) {
        clock_.sleep_s(kWaitTick_s);
        if (wait_hook_) wait_hook_();
        ++ticks_;
        if (tick) tick();
    }
    return file.bytes.substr(0, limit);
}

}  // namespace rivo::testing
