#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace rivo {

// Which received line end wants the main loop. The main loop acts on a reply only at a line
// feed while the bytes it kept since the last such moment hold one of the receiver's prompts,
// so only that line feed needs to wake it: the first one after a prompt. Line feeds are not
// part of what the main loop keeps, so they are not part of a prompt here either; a byte
// received with a line error is fed as the main loop reads it, with its top bit set. Without
// marks every line feed wakes. Fed from the one thread that receives.
class LineEndWake {
  public:
    explicit LineEndWake(std::vector<std::string> marks = {});

    // True when this byte is a line feed to wake the main loop at.
    bool feed(unsigned char byte);

    // A mark has arrived and the line feed that completes it has not: the next line feed will
    // wake, so it should be looked for without delay.
    bool mark_pending() const { return mark_seen_; }

  private:
    bool tail_ends_with(const std::string& mark) const;

    std::vector<std::string> marks_;
    // The last bytes since the last wake, as many as the longest mark, in a ring: every byte
    // received passes here, so a byte costs a store and, only when it is the last character of
    // a mark, a look back.
    std::string tail_;
    std::size_t next_ = 0;    // where the next byte goes in tail_
    std::size_t filled_ = 0;  // bytes held, at most tail_.size()
    bool mark_seen_ = false;
};

}  // namespace rivo
