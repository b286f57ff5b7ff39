// A stand-in for a large fleet of monitors on one broker: N receivers under ROOT, each with
// its retained availability and a state every PERIOD seconds (spread evenly over the period),
// in states given by its number so that a reader's counts and order can be checked:
//   number % 50 == 0   its monitor offline (availability "offline", no state after the first)
//   number % 20 == 1   in holdover for (number + 1) * 10 s when it starts, and growing
//   number % 20 == 2   recovering
//   else               locked
// Usage: rivo_fleet_publisher HOST:PORT ROOT N PERIOD_S SECONDS (0: until SIGTERM).
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <iostream>
#include <string>
#include <thread>

#include "base/utc_time.hpp"
#include "notify/mqtt_client.hpp"

namespace {

std::atomic<bool> stop{false};
extern "C" void ask_stop(int) {
    stop = true;
}

double utc_now() {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch())
        .count();
}

std::string state(int number, double now_s, double start_s, long long reports) {
    int code = 4;
    double holdover_s = 0;
    if (number % 20 == 1) {
        code = 2;
        holdover_s = (number + 1) * 10.0 + (now_s - start_s);
    } else if (number % 20 == 2) {
        code = 3;
    }
    const char* word = code == 4 ? "LOCKED" : code == 2 ? "HOLD" : "RECOVER";
    char pps[32];
    std::snprintf(pps, sizeof pps, "%.3f", (number % 7) * 0.5 - 1.5);
    return "{\"reports\":" + std::to_string(reports) + ",\"last_report_utc\":\"" +
           rivo::utc_iso8601(now_s) +
           "\",\"port_open\":true,\"last_report\":{\"host_time_utc\":\"" + rivo::utc_iso8601(now_s) +
           "\",\"report\":" + std::to_string(reports) + ",\"lock_code\":" + std::to_string(code) +
           ",\"lock_word\":\"" + word + "\",\"pps_offset_ns\":" + pps +
           ",\"pps_offset_smoothed_ns\":" + pps + ",\"efc\":19751,\"tracked\":" +
           std::to_string(code == 2 ? 0 : 8) +
           ",\"in_view\":11,\"update_interval_s\":12,\"pps_text\":\"+1.5e-09\",\"efc_text\":"
           "\"19751\",\"tracked_text\":\"8\",\"in_view_text\":\"11\",\"complete\":1},"
           "\"holdover_s\":" +
           std::to_string(holdover_s) +
           ",\"receiver_answering\":true,\"update_interval_s\":12,\"silence_limit_s\":60}";
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 6) {
        std::cerr << "usage: rivo_fleet_publisher HOST:PORT ROOT N PERIOD_S SECONDS\n";
        return 2;
    }
    const std::string where = argv[1];
    const std::string root = argv[2];
    const int count = std::stoi(argv[3]);
    const double period_s = std::stod(argv[4]);
    const double run_s = std::stod(argv[5]);
    std::signal(SIGTERM, ask_stop);
    std::signal(SIGINT, ask_stop);
    rivo::notify::MqttClient::Connection connection;
    connection.host = where.substr(0, where.rfind(':'));
    connection.port = std::stoi(where.substr(where.rfind(':') + 1));
    connection.client_id = "rivo-fleet-publisher-" + std::to_string(::getpid());
    rivo::notify::MqttClient client(connection, {});
    client.start();
    while (!client.connected() && !stop) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    const auto topic = [&root](int n, const char* suffix) {
        char name[16];
        std::snprintf(name, sizeof name, "r%04d", n);
        return root + "/" + name + "/" + suffix;
    };
    const double start_s = utc_now();
    for (int n = 0; n < count; ++n) {
        client.publish({topic(n, "availability"), n % 50 == 0 ? "offline" : "online", 1, true});
        client.publish({topic(n, "state"), state(n, start_s, start_s, 1), 0, true});
    }
    std::cout << "published " << count << " receivers" << std::endl;
    long long sent = 0;
    const auto began = std::chrono::steady_clock::now();
    while (!stop) {
        const double elapsed_s =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - began).count();
        if (run_s > 0 && elapsed_s >= run_s) break;
        // The receivers whose turn has come: number n reports at n * period / count, then
        // every period.
        const long long due = static_cast<long long>(elapsed_s / period_s * count);
        while (sent < due && !stop) {
            const int n = static_cast<int>(sent % count);
            if (n % 50 != 0)
                client.publish({topic(n, "state"), state(n, utc_now(), start_s, 2 + sent / count),
                                0, true});
            ++sent;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    client.stop(nullptr, 1);
    std::cout << "sent " << sent << " states" << std::endl;
    return 0;
}
