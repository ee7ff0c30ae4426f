/*
 * Keeps one process per data folder by holding an exclusive flock on a file inside it. The open
 * descriptor is the lock: it stays in heldFd until Release, a successful Acquire of another
 * folder, or the end of the process. The file's text, the holder's process id, only feeds the
 * message for a refused copy. Acquire and Release share the descriptor and the folder under
 * lockMutex.
 */
#include "engine/io/DataFolderLock.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {
std::mutex lockMutex;
int heldFd = -1;
fs::path heldFolder;

// Gives the digits without the line end, so "4321\n" becomes "4321"; text holding anything else
// gives an empty string, and the message then leaves the process out.
std::string HolderOf(int fd)
{
    char buf[32] = {};
    const ssize_t n = ::pread(fd, buf, sizeof buf - 1, 0);
    std::string pid = n > 0 ? std::string(buf, static_cast<size_t>(n)) : std::string();
    while (!pid.empty() && (pid.back() == '\n' || pid.back() == ' '))
        pid.pop_back();
    for (char c : pid)
        if (c < '0' || c > '9')
            return {};
    return pid;
}
} // namespace

DataFolderLock::Result DataFolderLock::Acquire(const fs::path& folder, std::string* message)
{
    std::lock_guard guard(lockMutex);
    std::error_code ec;
    const fs::path absolute = fs::absolute(folder, ec).lexically_normal();
    if (heldFd >= 0 && heldFolder == absolute)
        return Result::Taken;
    const fs::path file = absolute / FILE_NAME;
    // Opened without O_TRUNC, because the file may belong to a running holder whose process id
    // must stay readable until the lock is won.
    const int fd = ::open(file.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0600);
    if (fd < 0) {
        if (message)
            *message = "cannot make " + file.string() + ": " + std::strerror(errno);
        return Result::Unavailable;
    }
    int rc;
    do
        rc = ::flock(fd, LOCK_EX | LOCK_NB);
    while (rc != 0 && errno == EINTR);
    if (rc != 0) {
        // Saved first, since reading the holder and closing the descriptor can both change errno.
        const int err = errno;
        const std::string holder = HolderOf(fd);
        ::close(fd);
        if (err == EWOULDBLOCK) {
            if (message)
                *message = "another copy of the game" + (holder.empty() ? std::string() : " (process " + holder + ")") +
                           " is using the data folder " + absolute.string();
            return Result::HeldByOther;
        }
        if (message)
            *message = "cannot lock " + file.string() + ": " + std::strerror(err);
        return Result::Unavailable;
    }
    // The holder's process id, for the message a second copy shows.
    const std::string pid = std::to_string(::getpid()) + "\n";
    if (::ftruncate(fd, 0) != 0 || ::pwrite(fd, pid.data(), pid.size(), 0) < 0) {
        // Only the message of a second copy misses it.
    }
    // The old lock goes only once the new one is held, so a failed move to another folder keeps
    // the earlier lock.
    if (heldFd >= 0)
        ::close(heldFd);
    heldFd = fd;
    heldFolder = absolute;
    return Result::Taken;
}

void DataFolderLock::Release()
{
    std::lock_guard guard(lockMutex);
    if (heldFd >= 0)
        ::close(heldFd);
    heldFd = -1;
    heldFolder.clear();
}

} // namespace engine
