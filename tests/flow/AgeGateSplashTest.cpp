// The splash with the age popup open: the animation waits, the bar still
// fills to the loader's target, and the front end comes only after the
// popup closed and the animation then ended.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <optional>
#include <string>

#include "flow/Splash.h"
#include "engine/io/Prefs.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Scene.h"
#include "engine/scene/SceneManager.h"
#include "engine/ui/Button.h"
#include "engine/ui/Slider.h"
#include "online/AgeEntry.h"
#include "platform/RemoteConfigService.h"

namespace korvan {
namespace {

using platform::RemoteConfigService;

class AgeGateSplashTest : public GameProcessFixture {
protected:
    void SetUp() override
    {
        engine::Prefs::DeleteKey(AgeEntry::KEY);
        // The remote settings ask for the age.
        RemoteConfigService::Reset();
        RemoteConfigService::SetAddress("local:settings");
        RemoteConfigService::SetTransport([](const std::string&, std::function<void(std::optional<std::string>)> done) {
            done(std::string(R"({"ask_for_age__android": true})"));
        });
        RemoteConfigService::FetchAsync(0.0);
        RemoteConfigService::ActivateFetched();
        StartSession(20915);
    }
    void TearDown() override
    {
        EndSession();
        RemoteConfigService::Reset();
        engine::Prefs::DeleteKey(AgeEntry::KEY);
    }

    static bool AtHome() { return engine::SceneManager::ActiveScene().name() == "Home"; }
};

TEST_F(AgeGateSplashTest, HomeWaitsForThePopupAndThenForTheAnimation)
{
    Splash* splash = engine::GameObject::FindObjectOfType<Splash>();
    ASSERT_NE(splash, nullptr);
    for (int i = 0; i < 60 * 8 && !AgeEntry::CurrentlyShowing(); ++i)
        engine::Engine::Step();
    ASSERT_TRUE(AgeEntry::CurrentlyShowing());
    EXPECT_FALSE(splash->animationStarted());

    // Long enough for every loading step before the popup's wait.
    for (int i = 0; i < 60 * 10; ++i)
        engine::Engine::Step();
    ASSERT_FALSE(AtHome());
    ASSERT_EQ(engine::GameObject::FindObjectOfType<Splash>(), splash);
    EXPECT_TRUE(AgeEntry::CurrentlyShowing());
    EXPECT_FALSE(splash->animationStarted()) << "the animation holds while the popup is open";
    EXPECT_FLOAT_EQ(splash->fillTarget(), 0.7f);
    EXPECT_FLOAT_EQ(splash->fill(), 0.7f) << "the bar filled up to the loader's target";

    const int animationFrames = static_cast<int>(splash->animationLength * 60.0f);
    AgeEntry* popup = AgeEntry::instance;
    ASSERT_NE(popup, nullptr);
    popup->ageSlider->SetValue(30.0f);
    popup->doneBtn->onClick().Invoke();
    EXPECT_FALSE(AgeEntry::CurrentlyShowing());
    EXPECT_EQ(engine::Prefs::GetInt(AgeEntry::KEY), 30);

    // The animation starts next and Home follows once it has ended.
    int frames = 0;
    bool started = false;
    while (!AtHome() && frames < 60 * 10) {
        engine::Engine::Step();
        ++frames;
        if (Splash* s = engine::GameObject::FindObjectOfType<Splash>()) {
            started = started || s->animationStarted();
            EXPECT_FALSE(AgeEntry::CurrentlyShowing());
        }
    }
    ASSERT_TRUE(AtHome());
    EXPECT_TRUE(started);
    EXPECT_GE(frames, animationFrames - 1) << "Home came only after the animation had run";
    EXPECT_EQ(AgeEntry::instance, nullptr) << "the popup went with the splash";
}

} // namespace
} // namespace korvan
