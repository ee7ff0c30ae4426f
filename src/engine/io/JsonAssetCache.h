#pragma once

#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <string_view>

#include "engine/io/Resources.h"

namespace engine {

// Data assets read once from packaged JSON resources and shared after that.
// T has a static FromJson(json, std::string* reason) giving a new asset or
// null, and the fields `name` and `resourcePath`; an asset without a name is
// named after the last part of its path. Any thread.
template <class T>
class JsonAssetCache {
public:
    JsonAssetCache()
        : token_(Resources::RegisterCache([this] { return DropUnused(); }))
    {
    }
    ~JsonAssetCache() { Resources::UnregisterCache(token_); }
    JsonAssetCache(const JsonAssetCache&) = delete;
    JsonAssetCache& operator=(const JsonAssetCache&) = delete;

    std::shared_ptr<const T> Load(std::string_view path, std::string* error)
    {
        {
            std::lock_guard lock(mutex_);
            if (auto it = assets_.find(path); it != assets_.end())
                return it->second;
        }
        auto json = Resources::LoadJson(path, error);
        if (!json)
            return nullptr;
        std::string reason;
        std::shared_ptr<T> asset = T::FromJson(*json, &reason);
        if (!asset) {
            if (error)
                *error = std::string(path) + ": " + reason;
            return nullptr;
        }
        asset->resourcePath = std::string(path);
        if (asset->name.empty()) {
            auto slash = path.rfind('/');
            asset->name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
        }
        std::lock_guard lock(mutex_);
        auto [it, inserted] = assets_.emplace(std::string(path), std::move(asset));
        return it->second;
    }

    void Clear()
    {
        std::lock_guard lock(mutex_);
        assets_.clear();
    }

    // Drops the assets only the cache holds (Resources::UnloadUnusedAssets).
    size_t DropUnused()
    {
        std::lock_guard lock(mutex_);
        return std::erase_if(assets_, [](const auto& entry) { return entry.second.use_count() == 1; });
    }

private:
    const int token_;
    std::mutex mutex_;
    std::map<std::string, std::shared_ptr<const T>, std::less<>> assets_;
};

} // namespace engine
