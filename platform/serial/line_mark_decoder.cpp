/*
 * A three-stage machine that keeps its stage between calls, so a single call hands the sink no
 * byte, one or two.
 */
#include "platform/serial/line_mark_decoder.hpp"

namespace rivo {

void LineMarkDecoder::feed(unsigned char raw, const Sink& sink) {
    switch (stage_) {
        case Stage::kPlain:
            if (raw == 0xFF) {
                stage_ = Stage::kAfterMark;
            } else {
                sink(raw, false);
            }
            return;
        case Stage::kAfterMark:
            if (raw == 0xFF) {
                stage_ = Stage::kPlain;
                sink(0xFF, false);
            } else if (raw == 0x00) {
                stage_ = Stage::kAfterMarkZero;
            } else {
                // The driver never sends this; keep both bytes rather than lose one.
                stage_ = Stage::kPlain;
                sink(0xFF, false);
                sink(raw, false);
            }
            return;
        case Stage::kAfterMarkZero:
            stage_ = Stage::kPlain;
            // This byte is data whatever its value: 0xFF 0x00 0xFF gives one flagged 0xFF and does
            // not begin another mark.
            sink(raw, true);
            return;
    }
}

}  // namespace rivo
