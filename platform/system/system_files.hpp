#pragma once

#include "host/file_service.hpp"

namespace rivo {

// The file service over the Linux file system. The file is opened without waiting (a FIFO
// with no writer opens at once) and held with a shared lock while it is read, so a program
// that holds it exclusively is reported rather than read half-written.
class SystemFiles : public FileService {
  public:
    std::string read_front(const std::string& path, std::size_t limit,
                           const WaitTick& tick) override;
};

}  // namespace rivo
