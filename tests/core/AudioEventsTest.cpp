// Timed and position-started sounds: AudioAnimEvents and AudioSourceStartTime.

#include "core/AudioAnimEvents.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "core/AudioSourceStartTime.h"
#include "engine/EngineTestSupport.h"
#include "engine/audio/AudioClip.h"
#include "engine/audio/AudioSource.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"

namespace {

class AudioEventsTest : public enginetest::EngineFixture {
protected:
    // A source with a 4-second clip of silence.
    engine::AudioSource* MakeSource(const char* name)
    {
        auto* s = engine::GameObject::Create(name)->AddComponent<engine::AudioSource>();
        s->playOnAwake = false;
        s->SetClip(engine::AudioClip::Create(name, 1, 44100, std::vector<float>(44100 * 4, 0.0f)));
        return s;
    }
};

TEST_F(AudioEventsTest, TimedEventsPlayInOrderOneAFrame)
{
    engine::AudioSource* a = MakeSource("A");
    engine::AudioSource* b = MakeSource("B");
    engine::AudioSource* c = MakeSource("C");
    engine::GameObject* light = engine::GameObject::Create("Light");
    light->SetActive(false);
    engine::GameObject* go = engine::GameObject::Create("Events");
    go->SetActive(false);
    auto* events = go->AddComponent<korvan::AudioAnimEvents>();
    events->useTimes = true;
    events->events = {{0.5f, engine::Ref<engine::AudioSource>(a), engine::Ref<engine::GameObject>(light)},
                      {0.5f, engine::Ref<engine::AudioSource>(b), {}},
                      {1.0f, engine::Ref<engine::AudioSource>(c), {}}};
    go->SetActive(true);
    Step();
    EXPECT_EQ(events->eventIndex, 0u);
    // Half a second in: the first event only (its light on), the second,
    // due at the same time, on the next frame.
    while (engine::Time::GameTime() < events->startTime + 0.5f)
        Step();
    EXPECT_EQ(events->eventIndex, 1u);
    EXPECT_TRUE(a->isPlaying());
    EXPECT_FALSE(b->isPlaying());
    EXPECT_TRUE(light->activeSelf());
    Step();
    EXPECT_EQ(events->eventIndex, 2u);
    EXPECT_TRUE(b->isPlaying());
    EXPECT_FALSE(c->isPlaying());
    while (engine::Time::GameTime() < events->startTime + 1.0f)
        Step();
    EXPECT_TRUE(c->isPlaying());
    Step(5);
    EXPECT_EQ(events->eventIndex, 3u);

    // By index, for animation events; an index outside the list is ignored.
    a->Stop();
    events->PlayEvent(0);
    EXPECT_TRUE(a->isPlaying());
    events->PlayEvent(3);
    events->PlayEvent(-1);
}

TEST_F(AudioEventsTest, WithoutUseTimesOnlyAnimationEventsPlay)
{
    engine::AudioSource* a = MakeSource("A");
    auto* events = engine::GameObject::Create("Events")->AddComponent<korvan::AudioAnimEvents>();
    events->events = {{0.0f, engine::Ref<engine::AudioSource>(a), {}}};
    Step(10);
    EXPECT_EQ(events->eventIndex, 0u);
    EXPECT_FALSE(a->isPlaying());
}

TEST_F(AudioEventsTest, StartTimeSetsThePlayPositionOnce)
{
    engine::AudioSource* s = MakeSource("Loop");
    s->gameObject()->SetActive(false);
    auto* start = s->gameObject()->AddComponent<korvan::AudioSourceStartTime>();
    start->startTime = 1.5f;
    s->gameObject()->SetActive(true);
    Step();
    EXPECT_TRUE(s->isPlaying());
    EXPECT_GE(s->time(), 1.5f);
    EXPECT_LT(s->time(), 1.7f);
    // Switched off and on again it does not start over at the position.
    s->gameObject()->SetActive(false);
    s->gameObject()->SetActive(true);
    Step();
    EXPECT_FALSE(s->isPlaying());
}

} // namespace
