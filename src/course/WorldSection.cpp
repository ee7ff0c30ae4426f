#include "course/WorldSection.h"

#include <cmath>
#include <limits>

#include "course/RuleProp.h"
#include "course/WorldBuilder.h"
#include "engine/base/SeededRandom.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Transform.h"

namespace korvan {

float WorldSection::zSplitDistance = 150.0f;

void WorldSection::OnEnable()
{
    Setup();
}

void WorldSection::Setup()
{
    if (xForm)
        return;
    xForm = transform();
    startPoint = xForm->Find("StartPoint");
    endPoint = xForm->Find("EndPoint");
    if (startPoint && endPoint) {
        sectionLength = glm::distance(startPoint->position(), endPoint->position());
        const float dz = endPoint->localPosition().z - startPoint->localPosition().z;
        sectionSteps = static_cast<int32_t>(std::nearbyint(dz)) / 2;
    }
    GenerateRuleProps();
    BakeLighting(false);
}

void WorldSection::OnTearDown(TeardownCallback callback)
{
    teardownQueue_.push_back(std::move(callback));
}

void WorldSection::OnGenerate(GenerateCallback callback)
{
    if (rng) {
        callback(rng);
        return;
    }
    generateQueue_.push_back(std::move(callback));
}

void WorldSection::Generate(int32_t sectionSeed)
{
    seed = sectionSeed;
    auto generator = std::make_shared<engine::SeededRandom>(sectionSeed);
    while (!generateQueue_.empty()) {
        GenerateCallback callback = std::move(generateQueue_.front());
        generateQueue_.pop_front();
        callback(generator);
    }
    rng = std::move(generator);
}

void WorldSection::TearDown()
{
    while (!teardownQueue_.empty()) {
        TeardownCallback callback = std::move(teardownQueue_.front());
        teardownQueue_.pop_front();
        callback();
    }
    rng.reset();
}

engine::Transform* WorldSection::GetStartPoint() const
{
    return reversed ? endPoint.Get() : startPoint.Get();
}

engine::Transform* WorldSection::GetEndPoint() const
{
    return reversed ? startPoint.Get() : endPoint.Get();
}

void WorldSection::GenerateRuleProps()
{
    if (rulePropsGenerated)
        return;
    rulePropsGenerated = true;
    for (RuleProp* prop : gameObject()->GetComponentsInChildren<RuleProp>(true))
        prop->Generate();
}

void WorldSection::BakeLighting(bool forceRebake)
{
    if (!WorldBuilder::instance || (lightingBaked && !forceRebake))
        return;
    lightingBaked = true;
    GenerateRuleProps();
    // The section's static meshes are merged by the bake configuration of
    // the builder once the scene draws meshes; until then they draw as they are.
}

bool WorldSection::TryRegenerate()
{
    for (RuleProp* prop : gameObject()->GetComponentsInChildren<RuleProp>(true)) {
        prop->TearDown();
        prop->Generate();
    }
    return true;
}

void WorldSection::ThemeTearDown()
{
    for (RuleProp* prop : gameObject()->GetComponentsInChildren<RuleProp>(true))
        prop->TearDown();
    for (int i = 0;; ++i) {
        engine::Transform* child = transform()->Find("Bake_" + std::to_string(i));
        if (!child)
            break;
        child->SetParent(nullptr);
        engine::Object::Destroy(child->gameObject());
    }
}

void WorldSection::Reskin() {}

std::string WorldSection::BaseName() const
{
    std::string name = gameObject()->name();
    constexpr std::string_view clone = "(Clone)";
    if (name.ends_with(clone))
        name.resize(name.size() - clone.size());
    return name;
}

int WorldSection::ChunkCount(float minKey, float maxKey)
{
    const float span = (maxKey - minKey) / zSplitDistance + std::numeric_limits<float>::denorm_min();
    return std::max(1, static_cast<int>(std::ceil(span)));
}

int WorldSection::ChunkSize(int pieceCount, int chunkCount)
{
    return (pieceCount + chunkCount - 1) / chunkCount;
}

float WorldSection::SortKey(const glm::mat4& m, const glm::vec3& center, const glm::vec3& extents)
{
    const glm::vec4 dir = m * glm::vec4(extents, 0.0f);
    const glm::vec4 point = m * glm::vec4(center, 1.0f);
    return std::fabs(dir.z) + point.z;
}

} // namespace korvan
