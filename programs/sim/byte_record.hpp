#pragma once

#include <cstdio>
#include <string>

namespace rivo::sim {

// The log of every byte the simulator receives: one line per byte, the seconds since the
// simulator started (six decimals), a space and the byte in two hex digits, e.g.
// "12.345678 3a". It is flushed after every batch of reads so that a test can follow it live.
class ByteRecord {
  public:
    // An empty path records nothing; a file that cannot be made throws std::runtime_error.
    explicit ByteRecord(const std::string& path);
    ~ByteRecord();
    ByteRecord(const ByteRecord&) = delete;
    ByteRecord& operator=(const ByteRecord&) = delete;

    void add(double time_s, unsigned char byte);
    void flush();

  private:
    std::FILE* file_ = nullptr;
};

}  // namespace rivo::sim
