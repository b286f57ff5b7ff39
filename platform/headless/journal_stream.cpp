/*
 * Compares the device and inode numbers in an environment variable with those of an open
 * descriptor.
 */
#include "platform/headless/journal_stream.hpp"

#include <sys/stat.h>

#include <cstdio>
#include <cstdlib>

namespace rivo {

bool names_descriptor(const char* journal_stream, int fd) {
    if (journal_stream == nullptr) return false;
    unsigned long long device = 0, inode = 0;
    char rest = 0;
    // The trailing %c catches leftovers: "8:12" converts two items and passes, "8:12x" converts
    // three and is refused.
    if (std::sscanf(journal_stream, "%llu:%llu%c", &device, &inode, &rest) != 2) return false;
    struct stat st {};
    if (::fstat(fd, &st) != 0) return false;
    return static_cast<unsigned long long>(st.st_dev) == device &&
           static_cast<unsigned long long>(st.st_ino) == inode;
}

bool standard_error_is_journal() {
    return names_descriptor(std::getenv("JOURNAL_STREAM"), 2);
}

}  // namespace rivo
