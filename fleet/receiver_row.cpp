#include "fleet/receiver_row.hpp"


namespace rivo::fleet {

int state_rank(std::string_view word) {
    // Silent and port gone are one rank; so are the states without lock but holdover.
    if (word == "offline") return 0;
    if (word == "silent" || word == "port_gone") return 1;
    if (word == "not_heard") return 2;
    if (word == "holdover") return 3;
    if (word == "alarm") return 5;
    if (word == "locked") return 6;
    return 4;
}

bool worse_first(const ReceiverRow& a, const ReceiverRow& b) {
    const int rank_a = state_rank(a.state), rank_b = state_rank(b.state);
    if (rank_a != rank_b) return rank_a < rank_b;
    // The longest in trouble first; a start not known after every known one.
    if (a.since_utc_s.has_value() != b.since_utc_s.has_value()) return a.since_utc_s.has_value();
    if (a.since_utc_s && *a.since_utc_s != *b.since_utc_s) return *a.since_utc_s < *b.since_utc_s;
    return a.name < b.name;
}

}  // namespace rivo::fleet
