/*
 * Replaces a file so that its path holds either the old contents or the new, not a half-written
 * mix. Write fills a neighbour ending in .tmp, syncs it, renames it over the path and syncs the
 * folder. The sync must come before the rename, or a power cut could leave the new name on missing
 * data. Anything but a regular file in the way is renamed aside.
 */
#include "engine/io/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace engine {

namespace fs = std::filesystem;

namespace {

void SetError(std::string* error, const std::string& what)
{
    if (error)
        *error = what;
}

// Shared by all writes in the process; 0 means no injected failure.
std::atomic<int> injectedError{0};

std::string Reason(int err)
{
    return std::strerror(err);
}

} // namespace

// Uses lstat, so a symbolic link counts as a link, not as the file it points to, and gives false.
bool AtomicFile::IsFileOrMissing(const fs::path& path)
{
    struct stat st {};
    // Nothing to look at (or a folder that cannot be read): the write
    // itself then says what is wrong.
    if (::lstat(path.c_str(), &st) != 0)
        return true;
    return S_ISREG(st.st_mode);
}

bool AtomicFile::SetAside(const fs::path& path, fs::path* movedTo)
{
    // Never onto something set aside before: ".bad", then ".bad1", ".bad2"...
    for (int n = 0; n < 1000; ++n) {
        fs::path target = path;
        target += n == 0 ? ".bad" : ".bad" + std::to_string(n);
        struct stat st {};
        // rename would silently replace an existing file, so a taken name is skipped beforehand.
        if (::lstat(target.c_str(), &st) == 0)
            continue;
        if (::rename(path.c_str(), target.c_str()) == 0) {
            if (movedTo)
                *movedTo = target;
            SyncFolderOf(path);
            return true;
        }
        // These two errors mean the target name was taken after the check, so the next number is
        // tried; others would fail the same way again.
        if (errno != EEXIST && errno != ENOTEMPTY)
            return false;
    }
    return false;
}

bool AtomicFile::WriteAndSync(const fs::path& path, std::span<const unsigned char> bytes, std::string* error)
{
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0) {
        SetError(error, "cannot create " + path.string() + ": " + Reason(errno));
        return false;
    }
    // Comes after the open, so a test also exercises the removal of the temporary file in Write.
    if (const int injected = injectedError.load(); injected != 0) {
        SetError(error, "cannot write " + path.string() + ": " + Reason(injected));
        ::close(fd);
        return false;
    }
    size_t done = 0;
    // write may take fewer bytes than asked, so the loop carries on from done. An interrupted call
    // is simply repeated, and a result of 0 is reported as a full disk to avoid looping forever.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            SetError(error, "cannot write " + path.string() + ": " + Reason(n < 0 ? errno : ENOSPC));
            ::close(fd);
            return false;
        }
        done += static_cast<size_t>(n);
    }
    if (::fsync(fd) != 0) {
        SetError(error, "cannot sync " + path.string() + ": " + Reason(errno));
        ::close(fd);
        return false;
    }
    if (::close(fd) != 0) {
        SetError(error, "cannot close " + path.string() + ": " + Reason(errno));
        return false;
    }
    return true;
}

bool AtomicFile::Write(const fs::path& path, std::span<const unsigned char> bytes, std::string* error)
{
    fs::path tmp = path;
    tmp += ".tmp";
    if (!IsFileOrMissing(tmp) && !SetAside(tmp)) {
        SetError(error, "cannot move aside what stands at " + tmp.string());
        return false;
    }
    // The temporary file is removed on each failure from here on, and the file at path is not yet
    // touched.
    if (!WriteAndSync(tmp, bytes, error)) {
        ::unlink(tmp.c_str());
        return false;
    }
    if (!IsFileOrMissing(path) && !SetAside(path)) {
        SetError(error, "cannot move aside what stands at " + path.string());
        ::unlink(tmp.c_str());
        return false;
    }
    if (::rename(tmp.c_str(), path.c_str()) != 0) {
        SetError(error, "cannot replace " + path.string() + ": " + Reason(errno));
        ::unlink(tmp.c_str());
        return false;
    }
    SyncFolderOf(path);
    return true;
}

bool AtomicFile::Write(const fs::path& path, std::string_view text, std::string* error)
{
    return Write(path, std::span<const unsigned char>(reinterpret_cast<const unsigned char*>(text.data()), text.size()),
                 error);
}

void AtomicFile::FailWritesForTesting(int error)
{
    injectedError.store(error);
}

// Makes the rename itself last through a power cut. Failures are ignored, as the new contents are
// already in place. A bare file name has no parent, so the current folder is used.
void AtomicFile::SyncFolderOf(const fs::path& path)
{
    const fs::path folder = path.parent_path();
    const int fd = ::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd >= 0) {
        ::fsync(fd);
        ::close(fd);
    }
}

} // namespace engine
