#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "engine/scene/Component.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Image;
class Text;
} // namespace engine

namespace korvan {

// One row of the mission list: name, description, icon, progress bar with
// its percentage, reward quantity and the complete mark. Values given
// before the row binds its parts are applied when it binds.
class MissionStub : public engine::Component {
public:
    engine::Ref<engine::Text> nameTxt;
    engine::Ref<engine::Text> descriptionTxt;
    engine::Ref<engine::Text> progressTxt;
    engine::Ref<engine::Text> rewardQtyTxt;
    engine::Ref<engine::Image> missionImg;
    engine::Ref<engine::Image> progressFillImg;
    engine::GameObject* complete = nullptr;

    std::string name_;
    std::string description_;
    float completeness_ = 0.0f;
    std::vector<std::string> rewards_;
    std::vector<int32_t> qtys_;
    // The icon's packaged picture; empty when there is none.
    std::string mission_;
    bool bInited = false;
    bool bSet = false;

    void SetValues(std::string name, std::string description, float completeness, std::vector<std::string> rewards,
                   std::vector<int32_t> qtys, std::string mission);
    void ApplyValues();

    void Awake() override;
};

} // namespace korvan
