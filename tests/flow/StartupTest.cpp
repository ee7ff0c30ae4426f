// Start-up pieces over a content folder of their own: the sky load and its
// plain-sky fallback, the settings asset, the version gate's answers and
// the pack notifications.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

#include "core/GameManager.h"
#include "core/Global.h"
#include "flow/KorvanGlobal.h"
#include "flow/CubemapResource.h"
#include "course/WorldBuilder.h"
#include "engine/io/Resources.h"
#include "engine/render/Cubemap.h"
#include "engine/render/Material.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderSettings.h"
#include "online/ZindleMessages.h"

namespace korvan {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty temporary content folder and a newly started engine, then drives the
// start-up calls against files the test writes there. SetUp switches the content root before it
// clears the cached state and starts the engine, and TearDown shuts the engine down before it puts
// the old root back and deletes the folder. The course seed, the version lock, the pack list and
// the event subscriptions are process-wide, so a test that changes one of them restores it itself.
class StartupTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The process id and the test name keep test runs going on side by side out of each
        // other's files. An earlier process may have had the same id, so anything left under the
        // name is deleted first.
        dir_ = fs::temp_directory_path() / ("korvan-startup-" + std::to_string(::getpid()) + "-" +
                                            ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(dir_);
        fs::create_directories(dir_ / "T");
        // Names T as the resource folder, and the tests write their files under that same T.
        // Changing one means changing the other.
        std::ofstream(dir_ / "ResourceRoot.txt") << "T";
        previous_ = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(dir_);
        Global::ResetCachesForTesting();
        ZindleMessages::ResetForTesting();
        engine::Engine::Init();
    }
    void TearDown() override
    {
        engine::Engine::Shutdown();
        ZindleMessages::ResetForTesting();
        Global::ResetCachesForTesting();
        engine::Resources::SetContentRoot(previous_);
        fs::remove_all(dir_);
    }

    void Write(const fs::path& relative, const std::vector<uint8_t>& bytes)
    {
        // Missing parent folders are made here, so callers can pass nested paths. An existing file
        // is replaced whole, and the stream closes on return, so the bytes can be read by the next
        // call.
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream out(dir_ / relative, std::ios::binary);
        out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    }
    void WriteText(const fs::path& relative, const std::string& text)
    {
        Write(relative, std::vector<uint8_t>(text.begin(), text.end()));
    }

    fs::path dir_, previous_;
};


TEST_F(StartupTest, ASkyFaceMissingOrBrokenFinishesTheLoadWithAPlainSky)
{
    engine::Texture blue(4, 4, engine::Color32{40, 80, 200, 255});
    const std::vector<uint8_t> png = engine::Screenshot::EncodePng(blue);
    struct Case {
        const char* name;
        int faces;       // faces written, in order
        int broken;      // a face written as garbage (-1: none)
        bool plain;
    };
    // Faces are written in the order of FACE_NAMES, so a count of 3 writes indexes 0 to 2 and the
    // fourth is the first one missing. The last case writes all six but makes index 5 unreadable,
    // which tests decoding and not just presence.
    const Case cases[] = {
        {"all six faces", 6, -1, false},
        {"no faces at all", 0, -1, true},
        {"the fourth face missing", 3, -1, true},
        {"the last face does not decode", 6, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The index comes from the entry's position in the array, giving Theme0 to Theme3. With a
        // folder for each case, no face written for one can complete another.
        const std::string theme = std::string("Theme") + std::to_string(&c - cases);
        for (int f = 0; f < c.faces; ++f) {
            const fs::path face = fs::path("T/Skies") / theme / (std::string(CubemapResource::FACE_NAMES[f]) + ".png");
            if (f == c.broken)
                WriteText(face, "not a picture");
            else
                Write(face, png);
        }
        std::shared_ptr<engine::Cubemap> cube;
        // Kept apart from the cube, because a null cube is a proper answer meaning a plain sky and
        // could not be told from no answer yet.
        bool loaded = false;
        CubemapResource::LoadFromResources("T/Skies/" + theme + "/", 4, false, nullptr, true,
                                           [&](std::shared_ptr<engine::Cubemap> c) {
                                               cube = std::move(c);
                                               loaded = true;
                                           });
        int frames = 0;
        // The limit of 20 turns a load that never answers into a failed check instead of an
        // endless loop. Good and bad skies alike must then have answered within 7 steps.
        while (!loaded && frames < 20) {
            engine::Engine::Step();
            ++frames;
        }
        // No step of the start-up waits on a sky that cannot come.
        ASSERT_TRUE(loaded);
        EXPECT_LE(frames, 7);
        EXPECT_EQ(!cube, c.plain);
        if (!c.plain) {
            EXPECT_TRUE(cube->valid());
            EXPECT_EQ(cube->edge(), 4);
            // PNG keeps pixels exactly, so the colour is compared without a tolerance.
            EXPECT_EQ(cube->face(engine::Cubemap::NegativeZ)[0], (engine::Color32{40, 80, 200, 255}));
        }
    }
}

TEST_F(StartupTest, TheSettingsAssetFixesTheCourseSeedOnlyAboveZero)
{
    // The seed is static and outlives the test, so its value is kept and put back once 77 has been
    // applied.
    const int32_t before = WorldBuilder::rngSeed;
    WriteText("T/GameSettings.json", R"({"worldBuilderSeed": 77})");
    KorvanGlobal::LoadSettings();
    EXPECT_EQ(KorvanGlobal::settings.worldBuilderSeed, 77);
    EXPECT_EQ(WorldBuilder::rngSeed, 77);

    WorldBuilder::rngSeed = before;
    struct Case {
        const char* text;
        int32_t seed;
    };
    // A zero is read and stored but not applied to the course. Text in place of a number, a list
    // at the top, cut-off JSON and a missing key all give -1. That also shows each load starting
    // from the default, since the 0 of the first case does not carry over.
    for (const Case& c : {Case{R"({"worldBuilderSeed": 0})", 0}, Case{R"({"worldBuilderSeed": "9"})", -1},
                          Case{"[1, 2]", -1}, Case{"{", -1}, Case{"{}", -1}}) {
        SCOPED_TRACE(c.text);
        WriteText("T/GameSettings.json", c.text);
        KorvanGlobal::LoadSettings();
        EXPECT_EQ(KorvanGlobal::settings.worldBuilderSeed, c.seed);
        EXPECT_EQ(WorldBuilder::rngSeed, before);
    }
    // Having no file at all is not an error and ends at the same -1.
    fs::remove(dir_ / "T/GameSettings.json");
    KorvanGlobal::LoadSettings();
    EXPECT_EQ(KorvanGlobal::settings.worldBuilderSeed, -1);
}

TEST_F(StartupTest, TheVersionGateLocksOrAsksForAnUpdate)
{
    GameManager::gameVersionLocked = false;
    KorvanGlobal::HandleVersionCheck(CloudConfig::VersionCheckResult::Valid);
    EXPECT_FALSE(GameManager::gameVersionLocked);
    EXPECT_TRUE(ZindleMessages::notifications().empty());

    // An update request leaves the game playable and only posts a note; of the three answers tried
    // here, Blacklisted alone sets the lock.
    KorvanGlobal::HandleVersionCheck(CloudConfig::VersionCheckResult::UpdateRequired);
    EXPECT_FALSE(GameManager::gameVersionLocked);
    const ZindleMessages::Notification* note = ZindleMessages::GetNotification(KorvanGlobal::UPDATE_NOTIFICATION);
    ASSERT_NE(note, nullptr);
    EXPECT_TRUE(note->persist);
    EXPECT_EQ(note->icon.url, "res:Common/NotificationIcons/korvan_logo");
    EXPECT_FALSE(note->icon.sdf);
    EXPECT_TRUE(note->onTap);
    // A second answer replaces the note rather than adding another.
    KorvanGlobal::HandleVersionCheck(CloudConfig::VersionCheckResult::UpdateRequired);
    EXPECT_EQ(ZindleMessages::notifications().size(), 1u);

    KorvanGlobal::HandleVersionCheck(CloudConfig::VersionCheckResult::Blacklisted);
    EXPECT_TRUE(GameManager::gameVersionLocked);
    // The lock is static, so it is released for whatever runs next in the process.
    GameManager::gameVersionLocked = false;
}

TEST_F(StartupTest, PackNotificationsTakeThePackTitleAndGoWhenBought)
{
    // One note has the id of a pack listed below and the other does not, so the refresh has one to
    // change and one to leave alone.
    for (const char* id : {"kv.pack.a", "kv.other"}) {
        ZindleMessages::Notification note;
        note.id = id;
        note.title = "old";
        ZindleMessages::AddNotification(note);
    }
    std::vector<std::string> updated;
    const auto token = ZindleMessages::onNotificationUpdated.Subscribe([&](const std::string& id) { updated.push_back(id); });
    // The list is supplied through a function. Its second pack has no note, and the refresh must
    // not create one for it.
    KorvanGlobal::validPacks.Set([] {
        return std::vector<KorvanGlobal::PackInfo>{{"kv.pack.a", "Starter pack"}, {"kv.pack.b", "No note"}};
    });
    KorvanGlobal::RefreshPackNotificationTranslations();
    EXPECT_EQ(ZindleMessages::GetNotification("kv.pack.a")->title, "Starter pack");
    EXPECT_EQ(ZindleMessages::GetNotification("kv.pack.a")->sub, "t9n:notification.expand");
    EXPECT_EQ(ZindleMessages::GetNotification("kv.other")->title, "old");
    // The event fires once, for the note that was changed, and not for the untouched one or the
    // pack without a note.
    EXPECT_EQ(updated, std::vector<std::string>{"kv.pack.a"});
    EXPECT_EQ(ZindleMessages::GetNotification("kv.pack.b"), nullptr);

    KorvanGlobal::RemoveNotificationForProduct("kv.pack.a");
    EXPECT_EQ(ZindleMessages::GetNotification("kv.pack.a"), nullptr);
    KorvanGlobal::RemoveNotificationForProduct("kv.pack.a"); // nothing held: nothing happens
    EXPECT_EQ(ZindleMessages::notifications().size(), 1u);
    // The callback writes to a vector local to this test, so it must be detached before the vector
    // goes away. The pack list is cleared for the same reason of outliving the test.
    ZindleMessages::onNotificationUpdated.Unsubscribe(token);
    KorvanGlobal::validPacks.Clear();
}

} // namespace
} // namespace korvan
