/*
 * Passes a link from one process to another through files in a shared folder. Send checks the
 * link, writes it under a hidden temporary name and renames it, and the rename is what makes it
 * visible to Take. Take lists the finished files, opens and checks each in time order, deletes it,
 * and keeps the last good link. Both go through Folder, which accepts only a real directory owned
 * by the current user.
 */
#include "platform/LinkInbox.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace fs = std::filesystem;

namespace {

// The result is false in every case, so a caller can set the reason and leave in one statement; a
// null `error` drops the text.
bool Fail(std::string* error, const std::string& why)
{
    if (error)
        *error = why;
    return false;
}

// The inbox folder when it is a real folder of this user (made when asked).
std::optional<fs::path> Folder(const fs::path& dataFolder, bool make, std::string* error)
{
    const fs::path folder = dataFolder / LinkInbox::FOLDER;
    // EEXIST is accepted because an earlier launch may have made the folder; what stands there is
    // still checked below.
    if (make && ::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
        Fail(error, "cannot make " + folder.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    struct stat st {};
    // lstat looks at the entry itself, so a symbolic link is seen as a link and refused, even when
    // it points to a directory.
    if (::lstat(folder.c_str(), &st) != 0) {
        // When only reading, a missing folder just means that nothing was dropped, so no reason is
        // given.
        if (make)
            Fail(error, "cannot read " + folder.string() + ": " + std::strerror(errno));
        return std::nullopt;
    }
    if (!S_ISDIR(st.st_mode) || st.st_uid != ::geteuid()) {
        Fail(error, folder.string() + " is not a folder of this user");
        return std::nullopt;
    }
    return folder;
}

} // namespace

bool LinkInbox::IsCarriable(std::string_view link)
{
    if (link.empty() || link.size() > MAX_LINK_LENGTH)
        return false;
    // Accepts 0x21 to 0x7e. Bytes from 0x80 up fail whether char is signed (negative) or unsigned
    // (above 0x7f).
    return std::all_of(link.begin(), link.end(), [](char c) { return c > 0x20 && c < 0x7f; });
}

bool LinkInbox::Send(const fs::path& dataFolder, std::string_view link, std::string* error)
{
    if (!IsCarriable(link))
        return Fail(error, "the link is empty, longer than " + std::to_string(MAX_LINK_LENGTH) +
                               " characters or holds blanks or control characters");
    const std::optional<fs::path> folder = Folder(dataFolder, true, error);
    if (!folder)
        return false;
    static std::atomic<unsigned> counter{0};
    const auto now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                         std::chrono::system_clock::now().time_since_epoch())
                         .count();
    char stem[96];
    // Zero padding to 20 digits makes name order equal time order, which Take relies on:
    // 1700000000000000000 ns from process 42 gives "01700000000000000000-42-0". Process id and
    // counter keep names apart within the same nanosecond.
    std::snprintf(stem, sizeof stem, "%020lld-%d-%u", static_cast<long long>(now), static_cast<int>(::getpid()),
                  counter.fetch_add(1));
    const fs::path temp = *folder / ("." + std::string(stem) + ".tmp");
    const fs::path final = *folder / (std::string(stem) + SUFFIX);
    const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0)
        return Fail(error, "cannot write " + temp.string() + ": " + std::strerror(errno));
    size_t written = 0;
    while (written < link.size()) {
        const ssize_t n = ::write(fd, link.data() + written, link.size() - written);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            const std::string why = std::strerror(errno);
            ::close(fd);
            ::unlink(temp.c_str());
            return Fail(error, "cannot write " + temp.string() + ": " + why);
        }
        written += static_cast<size_t>(n);
    }
    // close can report a late write error, so the rename comes only after it has succeeded.
    if (::close(fd) != 0 || ::rename(temp.c_str(), final.c_str()) != 0) {
        const std::string why = std::strerror(errno);
        ::unlink(temp.c_str());
        return Fail(error, "cannot hand over " + final.string() + ": " + why);
    }
    return true;
}

std::optional<std::string> LinkInbox::Take(const fs::path& dataFolder, int* refused)
{
    if (refused)
        *refused = 0;
    const std::optional<fs::path> folder = Folder(dataFolder, false, nullptr);
    if (!folder)
        return std::nullopt;
    std::vector<std::string> names;
    std::error_code ec;
    for (fs::directory_iterator it(*folder, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name.empty() || name[0] == '.' || name.size() <= std::strlen(SUFFIX) ||
            name.compare(name.size() - std::strlen(SUFFIX), std::string::npos, SUFFIX) != 0)
            continue;
        names.push_back(name);
    }
    // Names start with the time they were dropped: the last is the newest.
    std::sort(names.begin(), names.end());
    // With 20 names the 4 oldest are taken off the list here and their files stay in the folder.
    if (names.size() > MAX_FILES_PER_TAKE)
        names.erase(names.begin(), names.end() - static_cast<std::ptrdiff_t>(MAX_FILES_PER_TAKE));
    std::optional<std::string> newest;
    for (const std::string& name : names) {
        const fs::path file = *folder / name;
        bool ok = false;
        std::string link;
        // O_NONBLOCK keeps the open from waiting on a named pipe, and O_NOFOLLOW refuses a
        // symbolic link.
        const int fd = ::open(file.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        if (fd >= 0) {
            struct stat st {};
            const time_t now = ::time(nullptr);
            // The checks use the open descriptor, so they describe the very file that is read. A
            // file changed at second 1000 is accepted up to second 1120.
            if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_uid == ::geteuid() &&
                st.st_size > 0 && static_cast<size_t>(st.st_size) <= MAX_LINK_LENGTH &&
                st.st_mtime + MAX_AGE_SECONDS >= now) {
                link.resize(static_cast<size_t>(st.st_size));
                const ssize_t n = ::read(fd, link.data(), link.size());
                link.resize(n > 0 ? static_cast<size_t>(n) : 0);
                ok = IsCarriable(link);
            }
            ::close(fd);
        }
        ::unlink(file.c_str());
        // Names run from oldest to newest, so a later good link replaces an earlier one; the
        // replaced link is not counted as refused.
        if (ok)
            newest = std::move(link);
        else if (refused)
            ++*refused;
    }
    return newest;
}

} // namespace platform
