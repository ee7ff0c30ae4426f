#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/scene/AsyncOperation.h"

namespace engine {

// Background loads of packaged resources: the file is read (and JSON parsed)
// on the thread pool and the result is handed back on the main thread,
// where the operation completes; await it from a task or poll isDone. A
// missing resource gives nullopt (and, for JSON, the reason as the error).
class AsyncResources {
public:
    // One resource of a folder: its resource path and its bytes.
    struct FolderEntry {
        std::string path;
        std::vector<uint8_t> bytes;
    };

    static AsyncResult<std::optional<std::string>> LoadTextAsync(std::string_view path);
    static AsyncResult<std::optional<std::vector<uint8_t>>> LoadBytesAsync(std::string_view path);
    static AsyncResult<std::optional<nlohmann::ordered_json>> LoadJsonAsync(std::string_view path);
    // Every resource directly inside a folder (as Resources::ListFolder
    // names them, in that order); empty for a missing folder.
    static AsyncResult<std::vector<FolderEntry>> LoadFolderAsync(std::string_view folder);
};

} // namespace engine
