#pragma once

#include <functional>

namespace rivo {

// Undoes the terminal driver's in-band marking of line errors (termios PARMRK with INPCK):
// a byte received with a framing or parity error arrives as 0xFF 0x00 byte, a break as
// 0xFF 0x00 0x00, and a genuine 0xFF as 0xFF 0xFF. Fed one byte at a time, so a mark split
// across two reads is still understood.
class LineMarkDecoder {
  public:
    using Sink = std::function<void(unsigned char byte, bool line_error)>;

    void feed(unsigned char raw, const Sink& sink);
    void reset() { stage_ = Stage::kPlain; }

  private:
    enum class Stage { kPlain, kAfterMark, kAfterMarkZero };
    Stage stage_ = Stage::kPlain;
};

}  // namespace rivo
