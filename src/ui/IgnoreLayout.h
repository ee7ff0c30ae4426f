#pragma once

#include "core/SessionTally.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/LayoutElement.h"

namespace korvan {

// Takes its object out of its parent's layout once, then removes itself.
class IgnoreLayout : public engine::Component {
public:
    void Awake() override
    {
        if (auto* element = GetComponent<engine::LayoutElement>()) {
            element->SetIgnoreLayout(true);
            SessionTally::Add("layouts.ignored");
        }
        engine::Object::Destroy(this);
    }
};

} // namespace korvan
