/*
 * Plays a list of takes by switching their parent objects on and off against game time. OnEnable
 * sets the clock and prepares the street, Update moves to the next take when its time is up, and
 * End deactivates the object after the last one. The closing work and onIntroEnded sit in
 * OnDisable, so an intro that is cut short gets them too.
 */
#include "flow/IntroSequence.h"

#include <cstdio>

#include "core/Global.h"
#include "course/WorldSection.h"
#include "engine/base/Mathf.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace korvan {

engine::Event<> IntroSequence::onIntroStarted;
engine::Event<> IntroSequence::onIntroEnded;

void IntroSequence::OnEnable()
{
    displayTime_ = static_cast<bool>(totaltime);
    startTime_ = engine::Time::GameTimeAsDouble();
    nextShotTime_ = startTime_ + startDelay;
    // One before the first take, since Update increments before it reads.
    takeIndex_ = -1;
    Global::DisableScreenDimmer();
    playing_ = true;
    worldSection_ = gameObject()->GetComponentInChildren<WorldSection>(true);
    // A street that is still standing is kept, not generated a second time.
    if (worldSection_ && !worldSection_->isGenerated())
        worldSection_->Generate(STREET_SEED);
    for (const auto& face : characterFaces.result())
        if (face)
            face->SetActive(true);
}

void IntroSequence::OnDisable()
{
    if (!playing_)
        return;
    playing_ = false;
    Global::EnableScreenDimmer();
    // A second teardown finds nothing to do.
    if (worldSection_ && worldSection_->isGenerated())
        worldSection_->TearDown();
    onIntroEnded.Invoke();
}

void IntroSequence::Update()
{
    const double now = engine::Time::GameTimeAsDouble();
    if (displayTime_ && totaltime) {
        char text[32];
        // Negative during the start delay: with a delay of 1.5 it counts up from -1.50 to 0.
        std::snprintf(text, sizeof text, "%.2f", now - (startTime_ + startDelay));
        totaltime(text);
    }
    if (now <= nextShotTime_)
        return;
    ++takeIndex_;
    if (takeIndex_ >= static_cast<int>(takes.size())) {
        End();
        return;
    }
    if (takeIndex_ == 0)
        onIntroStarted.Invoke();
    const IntroTake& take = takes[static_cast<size_t>(takeIndex_)];
    // Counted from this frame, not from the planned time, so a late frame delays the following
    // takes instead of shortening this one.
    nextShotTime_ = now + take.duration;
    if (takeIndex_ > 0) {
        if (engine::GameObject* previous = takes[static_cast<size_t>(takeIndex_ - 1)].takeParent.Get())
            previous->SetActive(false);
    }
    if (engine::GameObject* current = take.takeParent.Get())
        current->SetActive(true);
    SetLightingFlipped(take.flipMainLight);
}

void IntroSequence::End()
{
    SetLightingFlipped(false);
    gameObject()->SetActive(false);
}

void IntroSequence::SetLightingFlipped(bool flip)
{
    // The turn is relative, so a repeated request must not turn the lights again. A yaw of 330
    // becomes 510, wrapped to 150, and the next flip brings it back to 330.
    if (flip == lightFlipped_)
        return;
    if (mainLights) {
        glm::vec3 e = mainLights->eulerAngles();
        e.y = engine::Mathf::Repeat(e.y + 180.0f, 360.0f);
        mainLights->SetEulerAngles(e);
    }
    lightFlipped_ = flip;
}

} // namespace korvan
