#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "course/CombineInstance.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class GameObject;
class Material;
class Mesh;
class SeededRandom;
class Transform;
} // namespace engine

namespace korvan {

// One piece of the course: a template whose children "StartPoint" and
// "EndPoint" mark where the rider enters and leaves it, plus its meshes and
// the components that dress it. The course builder places pooled copies end
// to end, generates each with a seed and tears it down when it falls behind.
//
// The components inside register a generate callback (given the section's
// seeded generator) and a teardown callback each time they are enabled;
// since the builder activates a section before generating it, the callbacks
// run in the order the components were enabled, and a section rebuilt with
// the same seed is dressed identically. Main thread only.
// Whether an object and every parent up to (not including) root are switched on.
bool ActiveBelow(const engine::GameObject* go, const engine::Transform* root);

// The meshes of one bake group and the material that draws them.
struct VertexBakeConfigMeshes {
    const std::vector<std::shared_ptr<engine::Mesh>>* meshes = nullptr;
    std::shared_ptr<engine::Material> material;
};

class WorldSection : public engine::Component {
public:
    using GenerateCallback = std::function<void(const std::shared_ptr<engine::SeededRandom>&)>;
    using TeardownCallback = std::function<void()>;

    // The longest stretch along the course axis baked into one mesh.
    static float zSplitDistance;

    engine::Transform* xForm = nullptr;
    engine::Ref<engine::Transform> startPoint;
    engine::Ref<engine::Transform> endPoint;
    float sectionLength = 0.0f;
    int32_t sectionSteps = 0;
    bool reversed = false;
    int32_t modeFlags = 0;
    engine::Ref<WorldSection> previous;
    engine::Ref<WorldSection> next;
    std::shared_ptr<engine::SeededRandom> rng;
    // The seed of the last generation (kept for diagnostics and replays).
    int32_t seed = 0;
    bool rulePropsGenerated = false;
    bool lightingBaked = false;

    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        (void)f;
    }

    void OnEnable() override;

    // Runs when the section is enabled; the base does its work once per instance.
    virtual void Setup();
    // Queues the callback for the next TearDown.
    virtual void OnTearDown(TeardownCallback callback);
    virtual void Generate(int32_t seed);
    virtual void TearDown();

    // Runs at once (continuing the generator) while generated, else queued.
    void OnGenerate(GenerateCallback callback);
    bool isGenerated() const { return rng != nullptr; }
    size_t queuedGenerateCount() const { return generateQueue_.size(); }
    size_t queuedTeardownCount() const { return teardownQueue_.size(); }

    // Entry and exit along the direction of travel ("EndPoint" and
    // "StartPoint" swapped for a reversed section).
    engine::Transform* GetStartPoint() const;
    engine::Transform* GetEndPoint() const;

    // Every rule prop below the section, inactive ones included, once.
    void GenerateRuleProps();
    // Bakes (or takes from the bake cache) the section's static meshes.
    void BakeLighting(bool forceRebake);
    bool TryRegenerate();
    void ThemeTearDown();
    void Reskin();
    // A child "name" at the root's origin drawing the mesh with the material.
    engine::GameObject* SetupBakedMeshRenderer(std::shared_ptr<engine::Mesh> mesh,
                                              std::shared_ptr<engine::Material> material, const std::string& name);
    // Whether a direct child's name marks static meshes to bake.
    static bool IsBakedChildName(std::string_view name, bool withAnimated = true);

    // The object's name without a trailing "(Clone)".
    std::string BaseName() const;

    // How the pieces of one bake group are split along the course axis:
    // the chunk count for keys spanning minKey..maxKey, and the pieces per
    // chunk for that many pieces.
    static int ChunkCount(float minKey, float maxKey);
    static int ChunkSize(int pieceCount, int chunkCount);
    // The far end of a piece along the course axis: |z of M applied to the
    // bounds' extents as a direction| + z of M applied to the centre.
    static float SortKey(const glm::mat4& m, const glm::vec3& center, const glm::vec3& extents);

private:
    void CreateBakedChildren(const std::vector<VertexBakeConfigMeshes>& groups);
    void DestroyBakedChildren();

    std::deque<GenerateCallback> generateQueue_;
    std::deque<TeardownCallback> teardownQueue_;
};

} // namespace korvan
