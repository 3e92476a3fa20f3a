/*
 * Puts the process number into the names of part files and reads it back later to decide what may
 * be deleted. leading_pid and writer_of take the number out of a name, process_is_gone asks the
 * system about it, and the two remove functions delete on a yes. A name that does not fit gives
 * -1, which counts as not gone, so unknown files stay.
 */
#include "kernel/leftovers.h"

#include <cerrno>
#include <cstdlib>

#include <signal.h>
#include <unistd.h>

namespace w16 {

namespace fs = std::filesystem;

namespace {

constexpr std::string_view kAsidePrefix = ".w16-aside-";
constexpr std::string_view kPartMarker = ".w16-";
constexpr std::string_view kPartSuffix = ".part";

// The number that starts `text`, or -1.
long leading_pid(std::string_view text) {
    size_t digits = 0;
    while (digits < text.size() && digits < 10 && text[digits] >= '0' && text[digits] <= '9')
        ++digits;
    if (digits == 0)
        return -1;
    return std::strtol(std::string(text.substr(0, digits)).c_str(), nullptr, 10);
}

// The process an aside file's name names, or -1 for a name of another kind.
long writer_of(std::string_view name) {
    if (name.rfind(kAsidePrefix, 0) == 0) {
        // ".w16-aside-812-3" gives 812; without the dash after the number the name is refused.
        std::string_view rest = name.substr(kAsidePrefix.size());
        long pid = leading_pid(rest);
        return pid > 0 && rest.find('-') != std::string_view::npos ? pid : -1;
    }
    if (name.size() > kPartSuffix.size() &&
        name.compare(name.size() - kPartSuffix.size(), kPartSuffix.size(), kPartSuffix) == 0) {
        std::string_view stem = name.substr(0, name.size() - kPartSuffix.size());
        // The last marker counts, since the target's own name may contain one:
        // "A.w16-5.TXT.w16-812.part" gives 812.
        size_t marker = stem.rfind(kPartMarker);
        if (marker == std::string_view::npos)
            return -1;
        std::string_view digits = stem.substr(marker + kPartMarker.size());
        long pid = leading_pid(digits);
        // The number must be the whole remainder in plain form, so 812x and 0812 are refused.
        return pid > 0 && std::to_string(pid) == digits ? pid : -1;
    }
    return -1;
}

} // namespace

fs::path part_file_for(const fs::path& target) {
    fs::path part = target;
    part += std::string(kPartMarker) + std::to_string(::getpid()) + std::string(kPartSuffix);
    return part;
}

bool process_is_gone(long pid) {
    // kill takes zero and negative numbers as process groups, so they are turned away first.
    if (pid <= 0 || pid == ::getpid())
        return false;
    // Signal 0 sends nothing and just checks. EPERM means that the process exists under another
    // user, so only ESRCH counts as gone.
    return ::kill(static_cast<pid_t>(pid), 0) == -1 && errno == ESRCH;
}

void remove_leftovers(const fs::path& folder) {
    std::error_code error;
    fs::recursive_directory_iterator it(folder, fs::directory_options::skip_permission_denied,
                                        error);
    for (fs::recursive_directory_iterator end; !error && it != end; it.increment(error)) {
        // is_regular_file follows links, so links are sorted out before it is asked.
        if (it->is_symlink(error) || !it->is_regular_file(error))
            continue;
        if (process_is_gone(writer_of(it->path().filename().string()))) {
            std::error_code ignored;
            fs::remove(it->path(), ignored);
        }
    }
}

void remove_stale_temp_folders(const fs::path& base, std::string_view prefix) {
    std::error_code error;
    for (fs::directory_iterator it(base, error), end; !error && it != end; it.increment(error)) {
        std::string name = it->path().filename().string();
        if (name.rfind(prefix, 0) != 0 || !it->is_directory(error) || it->is_symlink(error))
            continue;
        std::string_view rest = std::string_view(name).substr(prefix.size());
        long pid = leading_pid(rest);
        // The size check keeps the index inside the name; in 812-x the character after the three
        // digits must be the dash.
        if (pid > 0 && rest.size() > std::to_string(pid).size() &&
            rest[std::to_string(pid).size()] == '-' && process_is_gone(pid)) {
            std::error_code ignored;
            fs::remove_all(it->path(), ignored);
        }
    }
}

} // namespace w16
