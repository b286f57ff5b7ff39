#pragma once

#include <string>
#include <string_view>

namespace rivo::testing {

// A run of the whole monitor in fake time driven by a script of bytes, for the fuzzer and for
// replaying what it found. Any bytes are a valid script; what is missing reads as 0.
//
// Four header bytes choose the settings and the far end of the line:
//   0  update interval, byte % 48 seconds (below 12 the monitor raises it to 12)
//   1  character delay, one of 0, 0.001, 0.01, 0.05 s (byte % 4)
//   2  far end, byte % 3: nothing (the script alone answers), an echo of every byte sent
//      (carriage return echoed as CR LF), or the receiver model
//   3  the receiver model's scenario (byte % 4: steady, power-up, holdover, satellites), how
//      long it has been on when the run starts ((byte / 4) % 8 times 300 s, so that a short
//      run meets every phase of a scenario: warming up, recovering, holding over, relocked)
//      and its random seed (1 + byte / 32)
// Then events, one taken at every key poll of the monitor, each an opcode byte (% 8) and its
// operands:
//   0  n + 1 bytes arrive now             n, bytes
//   1  a block arrives now                n as two bytes, low first; bytes
//   2  n + 1 bytes arrive at 9600 bit/s   n, bytes
//   3  time moves on by t / 10 s          t
//   4  a byte arrives with a line error   byte
//   5  a key is typed                     k (see key_for_code)
//   6  n copies of a byte arrive at once  n as two bytes, low first; byte
//   7  time moves on by t ms              t
// The events come back to back in fake time: only events 3 and 7 move it on (and the monitor's
// own waits, for a line end that wakes it). A run ends one poll cycle (two timer periods, at
// most 30 fake seconds) after the script is used up, or at 900 fake seconds. ESC and a window
// close take effect only after 120 fake seconds, so that no script quits at once.
struct ScriptRun {
    int status = 0;           // the monitor's exit status; CheckedMonitor::kStopped at the bound
    std::string broken;       // the first rule of CheckedMonitor broken, "" when all held
    bool quit_typed = false;  // an ESC or window close reached the monitor
    double end_s = 0;         // fake time at the end
    long long check_points = 0;
    std::string track_text;  // the satellites-tracked field of the last status report decoded
    float status_code = 0;   // the lock state code of the last status report decoded
};

ScriptRun run_byte_script(std::string_view script);

// The key for a key code of event 5: digits 0-9, then "s", Enter, Backspace, ESC, "S", F1
// (an extended code), space, ".", "e"; 19 is a window close. An empty text for 19.
std::string key_for_code(unsigned char code);

// Builds scripts, for seed files and tests.
class ByteScriptWriter {
  public:
    enum class FarEnd { none = 0, echo = 1, receiver_model = 2 };

    ByteScriptWriter(int interval_s, int delay_index, FarEnd far_end, int model_byte = 0);

    ByteScriptWriter& arrive(std::string_view bytes);
    ByteScriptWriter& arrive_paced(std::string_view bytes);
    ByteScriptWriter& advance_s(double seconds);  // in steps of 0.1 s
    ByteScriptWriter& line_error(unsigned char byte);
    ByteScriptWriter& type(std::string_view keys);  // keys of key_for_code only
    ByteScriptWriter& repeat(unsigned char byte, int count);

    const std::string& bytes() const { return bytes_; }

  private:
    std::string bytes_;
};

}  // namespace rivo::testing
