#pragma once

#include <string>

#include "course/ConditionFlags.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace korvan {

class WorldSection;

// An object shown only while its section's mode bits satisfy the
// requirements: space-separated mode labels of the course grammar, a
// leading "!" for a label that must not be set.
class SectionModeProp : public engine::Component {
public:
    std::string modeRequirements;
    ConditionFlags modeRequirementFlags;
    engine::Ref<WorldSection> section;

    static void RegisterFields(engine::ComponentFields<SectionModeProp>& f)
    {
        f.Field("modeRequirements", &SectionModeProp::modeRequirements);
    }

    void Awake() override;
    void OnEnable() override;
    void Generate();
    void TearDown();
};

} // namespace korvan
