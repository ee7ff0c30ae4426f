// A theme's sky that cannot come (a face missing or not a picture) still
// ends its load, with the plain sky of the theme's fog colour.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "GameProcessFixture.h"
#include "core/Global.h"
#include "engine/io/Resources.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Task.h"
#include "flow/SkyLoad.h"

namespace korvan {
namespace {

class TaskHost : public engine::Component {};

TEST(SkyFallbackTest, AMissingOrUndecodableFaceEndsTheLoadWithThePlainSky)
{
    const std::string root = Global::ResourceRoot();
    const std::filesystem::path previous = engine::Resources::ContentRoot();
    const std::filesystem::path dir = std::filesystem::temp_directory_path() / "korvan_sky_fallback";
    std::filesystem::remove_all(dir);
    const std::filesystem::path broken = dir / root / "Skies" / "Broken";
    std::filesystem::create_directories(broken);
    // The first face is there, the second is not a picture.
    std::filesystem::copy_file(previous / root / "Skies" / "LA" / "Right.png", broken / "Right.png");
    std::ofstream(broken / "Left.png") << "not a picture";
    std::filesystem::copy(previous / "ResourceRoot.txt", dir / "ResourceRoot.txt");
    engine::Resources::SetContentRoot(dir);

    for (const char* theme : {"Broken", "Missing"}) {
        SCOPED_TRACE(theme);
        SkyLoad::LoadNow(theme);
        EXPECT_TRUE(SkyLoad::plain());
        EXPECT_FALSE(SkyLoad::inProgress());
        EXPECT_EQ(SkyLoad::theme(), theme);
        ASSERT_TRUE(SkyLoad::current());
        EXPECT_EQ(engine::RenderSettings::Current().skybox, SkyLoad::current());

        // The same in steps: the load finishes, nothing waits on it.
        engine::GameObject* go = engine::GameObject::Create("Host");
        auto* host = go->AddComponent<TaskHost>();
        host->StartTask(SkyLoad::LoadFromResources(theme));
        for (int i = 0; i < 4 && SkyLoad::inProgress(); ++i)
            engine::Engine::Step();
        EXPECT_FALSE(SkyLoad::inProgress());
        EXPECT_TRUE(SkyLoad::plain());
        engine::Object::Destroy(go);
        engine::Engine::Step(); // the host goes at the end of a frame
    }
    engine::Resources::SetContentRoot(previous);
    std::filesystem::remove_all(dir);
}

} // namespace
} // namespace korvan
