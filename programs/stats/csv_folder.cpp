/*
 * Writes a stability document's tables as CSV files into a folder, which it makes first, and stops
 * at the first failure. Each table goes through write_whole, which writes beside the target and
 * renames over it: tables finished before a failure stay, and the failing one leaves any earlier
 * file of its name as it was.
 */
#include "programs/stats/csv_folder.hpp"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

#include "programs/stats/stats_text.hpp"

namespace rivo::stats {

namespace {

std::string write_whole(const std::filesystem::path& path, const std::string& text) {
    const std::filesystem::path partial = path.string() + ".partial";
    std::FILE* file = std::fopen(partial.c_str(), "wbe");
    if (!file) return partial.string() + ": cannot be written: " + std::strerror(errno);
    const bool written = std::fwrite(text.data(), 1, text.size(), file) == text.size();
    // Taken before fclose, which may set errno itself; this is the reason given when fwrite fell
    // short.
    const int saved = errno;
    // fclose flushes what is still buffered, so a full disk may show only here.
    if (std::fclose(file) != 0 || !written) {
        std::remove(partial.c_str());
        return path.string() + ": cannot be written: " + std::strerror(written ? errno : saved);
    }
    std::error_code error;
    std::filesystem::rename(partial, path, error);
    if (error) {
        std::remove(partial.c_str());
        return path.string() + ": cannot be written: " + error.message();
    }
    return "";
}

}  // namespace

std::string write_csv_folder(const analysis::StabilityDocument& document,
                             const std::string& folder) {
    std::error_code error;
    std::filesystem::create_directories(folder, error);
    if (error) return folder + ": cannot be made: " + error.message();
    if (!std::filesystem::is_directory(folder, error)) return folder + ": is not a folder";
    for (const CsvTable& table : csv_tables()) {
        if (table.of_lock && !has_lock_history(document)) continue;
        const std::string failure = write_whole(
            std::filesystem::path(folder) / (std::string(table.name) + ".csv"), table.write(document));
        if (!failure.empty()) return failure;
    }
    return "";
}

}  // namespace rivo::stats
