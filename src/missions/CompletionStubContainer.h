#pragma once

#include <functional>
#include <string>
#include <utility>

namespace korvan {

// The notice of a completed mission or a reached rank
// (MissionsSystem::CompletionStubContainer): its translated texts, its icon
// and the action that pays its reward when it runs.
class CompletionStubContainer {
public:
    CompletionStubContainer(std::string id, std::string title, std::string desc, std::string image,
                            std::function<void()> onComplete)
        : id_(std::move(id)), title_(std::move(title)), desc_(std::move(desc)), image_(std::move(image)),
          onComplete_(std::move(onComplete))
    {
    }

    const std::string& id() const { return id_; }
    const std::string& title() const { return title_; }
    const std::string& desc() const { return desc_; }
    const std::string& image() const { return image_; }
    const std::function<void()>& onComplete() const { return onComplete_; }

    void SetId(std::string v) { id_ = std::move(v); }
    void SetTitle(std::string v) { title_ = std::move(v); }
    void SetDesc(std::string v) { desc_ = std::move(v); }
    void SetImage(std::string v) { image_ = std::move(v); }
    void SetOnComplete(std::function<void()> v) { onComplete_ = std::move(v); }

    // Runs the reward action (each run pays again).
    void Complete() const
    {
        if (onComplete_)
            onComplete_();
    }

private:
    std::string id_;
    std::string title_;
    std::string desc_;
    std::string image_;
    std::function<void()> onComplete_;
};

} // namespace korvan
