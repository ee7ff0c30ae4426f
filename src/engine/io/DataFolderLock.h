#pragma once

#include <filesystem>
#include <string>

namespace engine {

// One game per data folder: the first copy holds a lock on
// "<folder>/korvan.lock" for as long as it runs (the system drops it when
// the process ends, however it ends); a second copy on the same folder is
// told so and must not touch the saves there.
class DataFolderLock {
public:
    enum class Result {
        Taken,       // this process holds the folder
        HeldByOther, // another running copy holds it
        Unavailable, // the lock file cannot be made (a folder that cannot be written)
    };
    static constexpr const char* FILE_NAME = "korvan.lock";

    // Takes the lock for the rest of the process (again on the same folder:
    // Taken at once). `message` says what stood in the way.
    static Result Acquire(const std::filesystem::path& folder, std::string* message = nullptr);
    // Lets go of the lock (tests, or before handing the folder over).
    static void Release();
};

} // namespace engine
