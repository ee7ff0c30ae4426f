#pragma once

#include <functional>
#include <string_view>
#include <utility>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Text.h"

namespace korvan {

// Finding a screen's parts in its packaged layout by their child paths
// ("Panel/Title"); every lookup answers nullptr (and Wire does nothing)
// where the root or the path is missing, so a layout without a part still
// opens.
struct LayoutLookup {
    static engine::GameObject* Node(engine::Transform* root, std::string_view path)
    {
        engine::Transform* t = root ? root->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }

    template <class T>
    static T* At(engine::Transform* root, std::string_view path)
    {
        engine::GameObject* go = Node(root, path);
        return go ? go->GetComponent<T>() : nullptr;
    }

    static engine::Text* TextAt(engine::Transform* root, std::string_view path) { return At<engine::Text>(root, path); }

    // Adds the action to the click of the button at that path.
    static void Wire(engine::Transform* root, std::string_view path, std::function<void()> action)
    {
        if (auto* button = At<engine::Button>(root, path))
            button->onClick().AddListener(std::move(action));
    }
};

} // namespace korvan
