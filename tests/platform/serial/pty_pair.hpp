#pragma once

#include <chrono>
#include <functional>
#include <string>
#include <string_view>

namespace rivo::testing {

// A pseudo-terminal pair: the test holds the master end and the code under test opens the
// slave by its path, as it would a serial device.
class PtyPair {
  public:
    PtyPair();  // fails the running test (and leaves master() at -1) if none can be made
    ~PtyPair() { close(); }
    PtyPair(const PtyPair&) = delete;
    PtyPair& operator=(const PtyPair&) = delete;

    int master() const { return master_; }
    const std::string& slave_path() const { return slave_path_; }

    void write(std::string_view bytes);  // all of them, waiting for room as needed
    // What arrives at the master within the time, stopping once `count` bytes have come.
    std::string read(std::size_t count, std::chrono::milliseconds within);
    void close();  // the far end of the line goes away

  private:
    int master_ = -1;
    std::string slave_path_;
};

// Polls a condition every few milliseconds until it holds or the time is up.
bool eventually(const std::function<bool()>& condition,
                std::chrono::milliseconds within = std::chrono::seconds(5));

// A temporary folder, removed with everything in it at the end.
class TempDir {
  public:
    TempDir();
    ~TempDir();
    const std::string& path() const { return path_; }

  private:
    std::string path_;
};

// Points the symlink at target, replacing what it pointed to in one step.
void point_symlink(const std::string& link, const std::string& target);

}  // namespace rivo::testing
