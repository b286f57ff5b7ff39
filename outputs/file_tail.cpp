#include "outputs/file_tail.hpp"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <system_error>

namespace rivo::outputs {

bool read_last_lines(const std::string& path, std::size_t most_bytes,
                     const std::function<void(const std::string& line)>& line,
                     const std::function<void()>& cut) {
    std::error_code error;
    if (!std::filesystem::is_regular_file(path, error)) return false;
    std::ifstream in(path, std::ios::binary);
    if (!in) return false;
    in.seekg(0, std::ios::end);
    const std::streamoff length = in.tellg();
    if (length <= 0) return false;
    const std::streamoff from =
        std::max<std::streamoff>(0, length - static_cast<std::streamoff>(most_bytes));
    in.seekg(from);
    std::string text;
    if (from > 0) {
        std::getline(in, text);
        if (cut) cut();
    }
    while (std::getline(in, text)) line(text);
    return true;
}

}  // namespace rivo::outputs
