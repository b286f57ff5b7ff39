#include "tests/support/sample_report.hpp"

#include <string>

namespace rivo::testing {

StatusReport sample_report(int lock_code) {
    StatusReport r;
    r.host_utc_s = kSampleReportUtc;
    r.number = 7;
    r.receiver_time = "2026-12-21 04:30:07";
    r.lock_code = lock_code;
    r.status_word = std::string(receiver::lock_state(lock_code).word);
    r.pps_text = "  12.5 ns";
    r.raw_pps_ns = 12.5f;
    r.smoothed_pps_ns = 11.75f;
    r.efc_text = "123456";
    r.efc_value = 123456;
    r.track_text = " 8";
    r.track_count = 8;
    r.view_text = "11";
    r.view_count = 11;
    r.smoothed_track = 7.5f;
    r.smoothed_view = 10.25f;
    r.update_interval_s = 12;
    return r;
}

}  // namespace rivo::testing
