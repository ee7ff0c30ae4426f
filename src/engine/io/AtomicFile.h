#pragma once

#include <filesystem>
#include <span>
#include <string>
#include <string_view>

namespace engine {

// Rewrites a file so that a crash, a full disk or a failing write never
// leaves less than the previous complete file: the bytes go to a temporary
// file beside it ("<name>.tmp"), which is written in full, synced and
// closed (each checked) before it is renamed over the file. Something in the
// way of the temporary file (a folder, a device) is moved aside as
// "<name>.tmp.bad" first.
class AtomicFile {
public:
    // False with the reason in `error` when the file could not be replaced;
    // the previous file is then untouched.
    static bool Write(const std::filesystem::path& path, std::span<const unsigned char> bytes,
                      std::string* error = nullptr);
    static bool Write(const std::filesystem::path& path, std::string_view text, std::string* error = nullptr);

    // Writes the bytes to `path` itself (created or truncated): every byte
    // written, synced, and closed without error. For temporary files.
    static bool WriteAndSync(const std::filesystem::path& path, std::span<const unsigned char> bytes,
                             std::string* error = nullptr);

    // Moves what stands at `path` aside as "<path>.bad" (or "<path>.bad1",
    // "<path>.bad2"... when that is taken: nothing set aside is replaced).
    // False when nothing could be moved.
    static bool SetAside(const std::filesystem::path& path, std::filesystem::path* movedTo = nullptr);

    // True when nothing stands at `path` or a regular file does; anything
    // else (a folder, a device, a socket) is an obstacle for a file to be
    // written there.
    static bool IsFileOrMissing(const std::filesystem::path& path);

    // Fault injection for tests: while set, every WriteAndSync creates its
    // file and then fails with this error number as a full disk would
    // (ENOSPC); 0 ends it. Tests run as root, where permissions stop nothing.
    static void FailWritesForTesting(int error);

    // Syncs the folder holding `path`, so a rename in it survives a crash.
    static void SyncFolderOf(const std::filesystem::path& path);
};

} // namespace engine
