#include "host/clock.hpp"

#include <cmath>
#include <cstdio>

namespace rivo {

std::string time_text_for(double seconds_since_midnight) {
    double s = std::floor(seconds_since_midnight + 0.5);
    if (!(s >= 0 && s < 86400)) s = 0;  // 86399.5 and later are the next day's midnight
    const int whole = static_cast<int>(s);
    char text[16];
    std::snprintf(text, sizeof text, "%02d:%02d:%02d", whole / 3600, whole / 60 % 60, whole % 60);
    return text;
}

}  // namespace rivo
