/*
 * Forwards what the screens ask for to the run's singletons and static entry points, and reads the
 * run's values back for them. The state machine, fader and audio manager are looked up through
 * their instance pointers at every call, so no pointer to them can go stale here and an absent one
 * is tolerated. Declining the revive offer and refreshing the key counters go to the RunScreens
 * object held by reference instead.
 */
#include "flow/RunScreenServices.h"

#include <array>
#include <utility>

#include "core/AudioManager.h"
#include "core/GameData.h"
#include "core/SoundEffect.h"
#include "flow/RunRestart.h"
#include "flow/RunScreens.h"
#include "flow/RunStateMachine.h"
#include "replay/KorvanReplayManager.h"
#include "replay/ReplayManager.h"
#include "rider/Korvan.h"
#include "rider/SkateController.h"
#include "ui/Fader.h"

namespace korvan {

void RunScreenServices::Pause(bool paused)
{
    if (RunStateMachine* run = RunStateMachine::instance)
        run->Pause(paused);
}

void RunScreenServices::Restart(bool toHome, bool noAd, bool resetSeed)
{
    RunRestart::Restart(toHome, noAd, resetSeed);
}

void RunScreenServices::Revive()
{
    // The result is dropped: a revive refused because of the state or an earlier revive changes
    // nothing.
    if (RunStateMachine* run = RunStateMachine::instance)
        run->Revive();
}

// Only raises a flag, which RunScreens::ReviveOffer polls each frame before it closes the screen.
void RunScreenServices::SkipRevive()
{
    // The offer ends and with it the run.
    screens_.SkipRevive();
}

void RunScreenServices::MuteGame()
{
    RunStateMachine::MuteGame();
}

void RunScreenServices::UnmuteGame()
{
    RunStateMachine::UnmuteGame();
}

void RunScreenServices::RefreshKeys()
{
    screens_.RefreshKeys();
}

void RunScreenServices::ScreenshotMode()
{
    if (RunStateMachine* run = RunStateMachine::instance)
        run->ScreenshotMode();
}

void RunScreenServices::NotifyOnGameEnd()
{
    KorvanReplayManager::NotifyOnGameEnd();
}

void RunScreenServices::DiscardReplay()
{
    ReplayManager::Discard();
}

void RunScreenServices::FadeOut(float seconds, std::function<void()> done)
{
    // Without a fader there is no fade to wait for, so done runs before this returns. It is tested
    // first because calling an empty std::function throws.
    if (Fader* fader = Fader::instance) {
        fader->FadeOut(seconds, true, std::move(done));
        return;
    }
    if (done)
        done();
}

void RunScreenServices::PlaySound(const std::string& name)
{
    // The sounds the screens name.
    static constexpr std::array<std::pair<const char*, SoundType>, 9> kSounds{{
        {"CountBeep", SoundType::CountBeep},
        {"TrickReward", SoundType::TrickReward},
        {"CoinPickup", SoundType::CoinPickup},
        {"UI_Select", SoundType::UI_Select},
        {"UI_Click", SoundType::UI_Click},
        {"UI_Button_Back", SoundType::UI_Button_Back},
        {"UI_Button_Forward", SoundType::UI_Button_Forward},
        {"UI_WooshIn", SoundType::UI_WooshIn},
        {"UI_WooshOut", SoundType::UI_WooshOut},
    }};
    AudioManager* audio = AudioManager::instance;
    if (!audio)
        return;
    // Compares the text exactly, case included; a name not in the table plays nothing and is not
    // reported.
    for (const auto& [sound, type] : kSounds) {
        if (name == sound) {
            audio->PlaySoundEffect(type);
            return;
        }
    }
}

int RunScreenServices::reviveCount() const
{
    const RunStateMachine* run = RunStateMachine::instance;
    return run ? run->reviveCount() : 0;
}

bool RunScreenServices::isOnStartSection() const
{
    const RunStateMachine* run = RunStateMachine::instance;
    // The rider's pointers are null until the state machine has built its scene, so the order of
    // these tests matters.
    return run && run->rider().korvan && run->rider().korvan->isOnStartSection();
}

float RunScreenServices::travelledDistance() const
{
    return GameData::travelledDistance;
}

float RunScreenServices::forwardSpeed() const
{
    const RunStateMachine* run = RunStateMachine::instance;
    return run && run->rider().controller ? run->rider().controller->forwardSpeed() : 0.0f;
}

} // namespace korvan
