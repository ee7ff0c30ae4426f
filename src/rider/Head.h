#pragma once

#include <array>
#include <cstdint>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"

namespace engine {
class GameObject;
}

namespace korvan {

// A face switcher: one of the child face objects ("Face_Happy", ...) shows
// at a time; a lasting mood, and short emotes that fall back to the mood.
// The rider's head and the pedestrians use it. Its per-frame step runs from
// its creation to its first frame and while an emote runs.
class Head : public engine::Component {
public:
    enum class FaceState : int32_t { Happy = 0, Relief = 1, Shock = 2, Wince = 3, Neutral = 4, COUNT = 5 };
    static constexpr const char* FACE_NAMES[5] = {"Face_Happy", "Face_Relief", "Face_Shock", "Face_Wince",
                                                 "Face_Neutral"};
    // The eyelids over the faces, which a face animation set blinks.
    static constexpr const char* LIDS_NAME = "Face_Lids";
    // How long a passing expression shows before the mood comes back.
    static constexpr float EXPRESSION_TIME = 1.2f;

    // Passing expressions, called by name from the face animation sets.
    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        f.Method("ExpressRelief", &Head::ExpressRelief)
            .Method("ExpressShock", &Head::ExpressShock)
            .Method("ExpressNeutral", &Head::ExpressNeutral);
    }
    void ExpressRelief() { SetEmote(FaceState::Relief, EXPRESSION_TIME); }
    void ExpressShock() { SetEmote(FaceState::Shock, EXPRESSION_TIME); }
    void ExpressNeutral() { SetEmote(FaceState::Neutral, EXPRESSION_TIME); }

    FaceState defaultMood = FaceState::Happy;
    FaceState activeFace = FaceState::Happy;
    FaceState moodFace = FaceState::Happy;
    float emoteTimeRemaining = 0.0f;
    std::array<engine::GameObject*, 5> faces{};

    void SetMood(FaceState state);
    void SetEmote(FaceState state, float duration);
    void ClearEmote();
    void SetFace(FaceState state);

    // One frame of dt game seconds.
    void Step(float dt);

    void Awake() override;
    void Update() override;
};

} // namespace korvan
