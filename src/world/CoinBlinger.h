#pragma once

#include <map>
#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec3.hpp>

#include "engine/animation/AnimationCurve.h"
#include "engine/audio/AudioClip.h"
#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Ref.h"

namespace engine {
class AudioSource;
class Camera;
class GameObject;
class Transform;
} // namespace engine

namespace korvan {

class BlingCoin;

// The coin fly-in: every coin gain is shown as a burst of up to 50 small
// coins that scatter around a point and fly into the coin counter, which
// counts up as they land. The coins come cyclically from one pool; a new
// burst takes over coins still flying for an older one. Positions are local
// positions under the blinger's node, y from 0 (bottom) to the canvas
// height (top); the coins move in real time.
class CoinBlinger : public engine::Component {
public:
    static constexpr int MAX_SHOWN = 50;

    struct BlingState {
        int id = 0;
        int total = 0;
        int returned = 0;
        int value = 0;
        float coinMoveADuration = 0.3f;
        float coinMoveBDuration = 0.66f;
        float coinMoveBDelay = 0.3f;
        float moveASequenceDelay = 0.004f;
        float moveBSequenceDelay = 0.01f;
        bool collectedSoundPlayed = false;
    };

    // The timing table by burst size.
    static void ApplyTimings(BlingState& state, int amount);

    static CoinBlinger* instance;
    static engine::Event<int> onBlingStart;
    static engine::Event<int, int> onBlingUpdate;
    static engine::Event<int> onBlingComplete;
    // The run manager refreshes its coin display (a burst fully landed).
    static engine::Hook<void()> refreshCoins;
    // The counter's bump when the first coin of a burst lands.
    static engine::Hook<void()> playCollectAnimation;
    // A world position taken into the blinger's space through a camera
    // (the canvas seam); without it the camera's screen point is used.
    static engine::Hook<glm::vec2(engine::Camera&, const glm::vec3&)> worldToBlinger;

    glm::vec2 coinTarget{0.0f};
    // The coin counter the coins land on: when set, each burst aims at
    // where it stands then (it moves with the layout and the screen's
    // size); without it, `coinTarget`.
    engine::Ref<engine::Transform> coinTargetNode;
    engine::AudioSource* burstSound = nullptr;
    engine::AudioSource* collectSound = nullptr;
    engine::AudioClipRef multipleBurstCollect;
    engine::AudioClipRef singleBurstCollect;
    engine::AnimationCurve motionCurveA = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::AnimationCurve motionCurveB = engine::AnimationCurve::Linear(0.0f, 0.0f, 1.0f, 1.0f);
    engine::GameObject* blingCoin = nullptr; // template; none: plain coin objects
    int maxCoins = 101;
    int coinIndex = -1;
    int coinCount = 0;
    std::vector<BlingCoin*> coins;
    float minRadius = 35.0f;
    float maxRadius = 150.0f;
    int nextBlingId = 0;
    std::map<int, BlingState> activeBlings;
    float canvasRectHeight = 1080.0f;

    static void RegisterFields(engine::ComponentFields<CoinBlinger>& f)
    {
        f.Field("coinTarget", &CoinBlinger::coinTarget);
        f.Field("maxCoins", &CoinBlinger::maxCoins);
        f.Field("minRadius", &CoinBlinger::minRadius);
        f.Field("maxRadius", &CoinBlinger::maxRadius);
        f.Field("canvasRectHeight", &CoinBlinger::canvasRectHeight);
    }

    // A point of the canvas (a UI element's world position, in the plane)
    // in the blinger's space.
    glm::vec2 ConvertPosition(const glm::vec2& worldPoint) const;
    // A burst from a point of the 3D scene, seen through `camera`.
    void SpawnBling(engine::Camera& camera, const glm::vec3& worldPosition, int amount);
    // A burst from a point in the blinger's space; the burst's id, or -1
    // for an amount of 0 or less.
    int SpawnBling(const glm::vec2& position, int amount);
    void CompleteBling(BlingCoin& coin);
    BlingCoin* GetCoin();
    glm::vec2 EndPosOffsetScreenSafe(const glm::vec2& start, float spawnRadius) const;

    void Awake() override;
    void OnDisable() override;
    void OnDestroy() override;
};

} // namespace korvan
