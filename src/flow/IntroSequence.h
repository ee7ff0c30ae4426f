#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "core/CharacterSelectObject.h"
#include "flow/IntroTake.h"
#include "engine/base/Event.h"
#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class Transform;
}

namespace korvan {

class WorldSection;

// The cut-scene before a fresh run: a fixed piece of street generated from
// one constant seed, and takes shown one after another by game time. Runs
// while its object is active: activation builds the street and starts the
// clock, the last take's end (or a skip, which deactivates the object)
// tears the street down and raises `onIntroEnded`.
class IntroSequence : public engine::Component {
public:
    // The intro street is the same on every device and every run.
    static constexpr int32_t STREET_SEED = 20915415;

    static engine::Event<> onIntroStarted;
    static engine::Event<> onIntroEnded;
    static bool isPlaying() { return playing_; }

    float startDelay = 1.0f;
    std::vector<IntroTake> takes;

    static void RegisterFields(engine::ComponentFields<IntroSequence>& f)
    {
        f.Field("startDelay", &IntroSequence::startDelay).Field("takes", &IntroSequence::takes);
    }
    // When set, receives the running intro time ("F2") each frame.
    std::function<void(const std::string&)> totaltime;
    // The game scene's main light: turned half round for flipped takes.
    engine::Transform* mainLights = nullptr;
    // The faces of the current rider character, shown on activation.
    CharacterSelectObject::SceneObjects characterFaces;

    int takeIndex() const { return takeIndex_; }
    bool lightFlipped() const { return lightFlipped_; }
    WorldSection* worldSection() const { return worldSection_; }

    // Turns the light back, tears the street down and deactivates the object.
    void End();
    // Turns the main light 180 degrees about the vertical when `flip`
    // differs from the current state.
    void SetLightingFlipped(bool flip);

    void OnEnable() override;
    void OnDisable() override;
    void Update() override;

private:
    static inline bool playing_ = false;
    int takeIndex_ = -1;
    double nextShotTime_ = -1.0;
    double startTime_ = 0.0;
    bool displayTime_ = false;
    bool lightFlipped_ = false;
    WorldSection* worldSection_ = nullptr;
};

} // namespace korvan
