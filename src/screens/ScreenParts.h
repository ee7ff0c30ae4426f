#pragma once

#include <functional>
#include <string>

#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"

namespace korvan {

// Small look-ups the item and shop screens make on their scene parts by
// fixed child paths; every one answers null or does nothing when the part
// is missing, so a layout without it never crashes a screen.
class ScreenParts {
public:
    template <class T>
    static T* Find(const engine::Transform* root, const std::string& path)
    {
        engine::Transform* t = root ? root->Find(path) : nullptr;
        return t ? t->gameObject()->GetComponent<T>() : nullptr;
    }
    static engine::GameObject* Object(const engine::Transform* root, const std::string& path)
    {
        engine::Transform* t = root ? root->Find(path) : nullptr;
        return t ? t->gameObject() : nullptr;
    }
    // Makes fn the button's only click action.
    static engine::Button* Wire(const engine::Transform* root, const std::string& path, std::function<void()> fn)
    {
        auto* button = Find<engine::Button>(root, path);
        if (button) {
            button->onClick().RemoveAllListeners();
            button->onClick().AddListener(std::move(fn));
        }
        return button;
    }
    static void SetText(engine::Text* text, std::string value)
    {
        if (text)
            text->SetText(std::move(value));
    }
    static void SetActive(engine::GameObject* object, bool on)
    {
        if (object && object->activeSelf() != on)
            object->SetActive(on);
    }
    static void SetActive(engine::Component* component, bool on)
    {
        if (component)
            SetActive(component->gameObject(), on);
    }
    // Lays the active children of `parent` out from `origin` in steps of
    // `step` (a list or a row of copies of one template); returns how many.
    static int Stack(engine::Transform* parent, glm::vec2 origin, glm::vec2 step)
    {
        int n = 0;
        for (size_t i = 0; parent && i < parent->childCount(); ++i) {
            engine::GameObject* child = parent->GetChild(i)->gameObject();
            if (!child->activeSelf())
                continue;
            if (auto* r = child->GetComponent<engine::RectTransform>())
                r->SetAnchoredPosition(origin + step * static_cast<float>(n));
            ++n;
        }
        return n;
    }
    // Shows child i of `parent` exactly when i equals `index` (an icon per
    // kind, in the kinds' order); -1 hides them all.
    static void ShowOnly(const engine::Transform* parent, int index)
    {
        for (size_t i = 0; parent && i < parent->childCount(); ++i)
            SetActive(parent->GetChild(i)->gameObject(), static_cast<int>(i) == index);
    }
    static void SetInteractable(engine::Button* button, bool on)
    {
        if (button)
            button->SetInteractable(on);
    }
};

} // namespace korvan
