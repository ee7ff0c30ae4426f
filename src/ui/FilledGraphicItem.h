#pragma once

#include <any>
#include <vector>

namespace engine {
class Component;
class Transform;
} // namespace engine

namespace korvan {

// A row of graphics under one root, filled from a list of values through
// the shared UI fill (each graphic by its kind).
class FilledGraphicItem {
public:
    explicit FilledGraphicItem(engine::Transform* root) : root_(root) {}
    virtual ~FilledGraphicItem() = default;

    engine::Transform* transform() const { return root_; }
    bool active() const;
    void SetActive(bool on);
    void AddGraphic(engine::Component* graphic) { graphics_.push_back(graphic); }
    const std::vector<engine::Component*>& graphics() const { return graphics_; }

    // Fills graphic i from content i for every index both have.
    virtual void FillGraphics(const std::vector<std::any>& content);

private:
    engine::Transform* root_ = nullptr;
    std::vector<engine::Component*> graphics_;
};

} // namespace korvan
