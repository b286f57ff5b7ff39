/*
 * Writes received bytes as text through a stdio stream, which stays null for an empty path and so
 * turns add and flush into no-ops.
 */
#include "programs/sim/byte_record.hpp"

#include <cerrno>
#include <cstring>
#include <stdexcept>

namespace rivo::sim {

ByteRecord::ByteRecord(const std::string& path) {
    if (path.empty()) return;
    // Mode "w" empties an existing file, so a run replaces the earlier record.
    file_ = std::fopen(path.c_str(), "w");
    if (!file_) {
        throw std::runtime_error("cannot write the record " + path + ": " + std::strerror(errno));
    }
}

ByteRecord::~ByteRecord() {
    if (file_) std::fclose(file_);
}

void ByteRecord::add(double time_s, unsigned char byte) {
    if (file_) std::fprintf(file_, "%.6f %02x\n", time_s, static_cast<unsigned>(byte));
}

void ByteRecord::flush() {
    if (file_) std::fflush(file_);
}

}  // namespace rivo::sim
