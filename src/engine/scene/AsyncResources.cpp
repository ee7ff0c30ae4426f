/*
 * Runs resource reads on the thread pool and delivers each result on the main thread. The loaders
 * differ only in the job they pass to RunInBackground, which returns a pending operation at once.
 * The job fills a value and an error of its own on a worker, and the posted hand-over then moves
 * them into the operation with Finish.
 */
#include "engine/scene/AsyncResources.h"

#include <memory>

#include "engine/base/MainThread.h"
#include "engine/base/Time.h"
#include "engine/io/Resources.h"
#include "engine/base/ThreadPool.h"

namespace engine {

namespace {
template <class T, class Load>
AsyncResult<T> RunInBackground(Load load)
{
    AsyncResult<T> result;
    // Dropped unfinished (the hand-over never ran: the engine shut down
    // first), the operation lets go of its waiters.
    struct Unfinished {
        // A copy shares its state with the operation the caller holds, so Abandon here releases
        // the caller's waiters.
        AsyncResult<T> result;
        ~Unfinished()
        {
            if (!result.isDone())
                result.Abandon();
        }
    };
    std::shared_ptr<Unfinished> guard(new Unfinished{result});
    const uint64_t asked = Time::FrameCount();
    ThreadPool::RunFrameBound([guard, load, asked]() mutable {
        auto value = std::make_shared<T>();
        auto error = std::make_shared<std::string>();
        *value = load(*error);
        // The hand-over holds the only guard from here on (the main thread
        // may finish it while this job's copy goes).
        MainThread::PostAfterFrame(asked, [guard = std::move(guard), value, error]() mutable {
            guard->result.Finish(std::move(*value), *error);
        });
    });
    return result;
}
} // namespace

AsyncResult<std::optional<std::string>> AsyncResources::LoadTextAsync(std::string_view pathView)
{
    // The viewed text may be gone by the time the worker runs, so the job captures an owned copy.
    std::string path(pathView);
    return RunInBackground<std::optional<std::string>>([path](std::string&) { return Resources::LoadText(path); });
}

AsyncResult<std::optional<std::vector<uint8_t>>> AsyncResources::LoadBytesAsync(std::string_view pathView)
{
    std::string path(pathView);
    return RunInBackground<std::optional<std::vector<uint8_t>>>(
        [path](std::string&) { return Resources::LoadBytes(path); });
}

AsyncResult<std::optional<nlohmann::ordered_json>> AsyncResources::LoadJsonAsync(std::string_view pathView)
{
    std::string path(pathView);
    return RunInBackground<std::optional<nlohmann::ordered_json>>([path](std::string& error) {
        auto doc = Resources::LoadJson(path, &error);
        // When a document came back, text left in the error is dropped; otherwise failed() would
        // be true for a load that has a result.
        if (doc)
            error.clear();
        return doc;
    });
}

AsyncResult<std::vector<AsyncResources::FolderEntry>> AsyncResources::LoadFolderAsync(std::string_view folderView)
{
    std::string folder(folderView);
    return RunInBackground<std::vector<FolderEntry>>([folder](std::string&) {
        std::vector<FolderEntry> entries;
        for (std::string& path : Resources::ListFolder(folder)) {
            // A resource that cannot be read is left out, so there may be fewer entries than
            // listed names; the rest keep their order.
            if (auto bytes = Resources::LoadBytes(path))
                entries.push_back(FolderEntry{std::move(path), std::move(*bytes)});
        }
        return entries;
    });
}

} // namespace engine
