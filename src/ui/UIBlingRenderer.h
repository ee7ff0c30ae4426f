#pragma once

#include <array>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include <glm/vec2.hpp>

#include "engine/animation/AnimationCurve.h"
#include "engine/scene/Task.h"
#include "engine/ui/Graphic.h"

namespace korvan {

// One kind of flying UI particle: every particle of the kind is a quad of
// one mesh, pushed at random, pulled ever harder towards its target until
// it arrives; completions are counted down by arrivals, oldest first.
class UIBlingRenderer : public engine::Graphic {
public:
    struct Params {
        float size = 1.0f;
        float speed = 1.0f;
        float impulseScale = 1.0f;
        float convergence = 1.0f;
        float maxEmissionDuration = 0.0f;
        engine::AnimationCurve scaleOverLifetime = engine::AnimationCurve::Constant(0.0f, 1.0f, 1.0f);
    };

    // One particle; positions in viewport units (0..1 across and up).
    struct Item {
        float speed = 1.0f, size = 1.0f, impulseScale = 1.0f, convergence = 1.0f;
        const engine::AnimationCurve* scaleOverLifetime = nullptr;
        glm::vec2 pos{0.0f}, target{0.0f}, impulse{0.0f};
        float progression = 0.0f;
        float startSqrMagnitude = 0.0f;
        float sqrDistance() const;
        // One step; true when the particle arrived.
        bool Update(float deltaTime);
    };

    struct ActionCounter {
        int count = 0;
        std::function<void()> callback;
        // One arrival; true when the count ran out (the callback has run).
        bool Increment();
    };

    std::string sprite;
    int maxCount = 0;
    Params blingParams;
    std::vector<Item> activeItems;
    std::vector<ActionCounter> activeCounters;

    void Initialise(std::string spritePath, int maxCountGiven, Params params);
    // A burst (none returned) or, with a positive maxEmissionDuration, a
    // stream spread over that time.
    engine::TaskHandle Bling(int amount, glm::vec2 viewportPos, glm::vec2 viewportTarget, float aspect,
                             const Params* customParams, std::function<void()> onComplete);
    void Process(float deltaTime);

    std::string mainTexture() const override { return sprite; }

protected:
    void OnPopulateMesh(engine::VertexHelper& vh) override;

private:
    void EmitBurstBling(int amount, glm::vec2 pos, glm::vec2 target, float aspect, const Params& params,
                        std::function<void()> onComplete);
    engine::Task EmitStreamBling(int amount, glm::vec2 pos, glm::vec2 target, float aspect, Params params,
                                 std::function<void()> onComplete);
    std::vector<std::unique_ptr<Params>> streamParams_;
};

} // namespace korvan
