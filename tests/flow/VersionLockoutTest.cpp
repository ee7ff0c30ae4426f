// The version lockout as the start-up wiring gives it: the remote
// configuration (a signed master document on the local server) names the
// version gate; a gate that blacklists this version locks the game, and the
// shipped Home layout then shows its lockout cover, which leads to the
// store page. Any other answer leaves the front end open.
#include <gtest/gtest.h>

#include "../online/OnlineTestSupport.h"

#include <memory>
#include <optional>
#include <string>

#include <nlohmann/json.hpp>

#include "core/GameData.h"
#include "core/GameManager.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Object.h"
#include "engine/scene/Templates.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/RectTransform.h"
#include "flow/KorvanGlobal.h"
#include "online/CloudConfig.h"
#include "online/ConfigStorage.h"
#include "online/ZindleKey.h"
#include "screens/HomeScreen.h"
#include "server/LocalServer.h"
#include "sign/TextSigner.h"
#include "ui/Gamepad.h"
#include "ui/ScreenManagerMain.h"

namespace korvan {
namespace {

using Result = CloudConfig::VersionCheckResult;

// Each test drives the real check end to end: PublishGate writes the documents into the server's
// folder, CheckVersion fetches and handles them, and ShowHome builds the screen that reacts to
// GameManager::gameVersionLocked. That flag and the other globals set here are process-wide, so
// SetUp gives them known values before each test.
class VersionLockoutTest : public test::OnlineTest {
protected:
    // One key pair serves the whole suite, which is why the two PEM strings are static.
    static void SetUpTestSuite() { ASSERT_TRUE(TextSigner::GenerateKeyPem(privatePem_, publicPem_)); }

    void SetUp() override
    {
        OnlineTest::SetUp();
        // This must be the public half of the key PublishGate signs with, or the master document
        // would not verify.
        ASSERT_TRUE(ZindleKey::SetPublicKeyPem(publicPem_));
        CloudConfig::ResetForTesting();
        www_ = folder_ / "www";
        std::filesystem::create_directories(www_);
        LocalServer::Options options;
        options.root = www_;
        server_ = std::make_unique<LocalServer>(options);
        ASSERT_TRUE(server_->Start());
        // The configuration is pointed at the local server only once that has started.
        ConfigStorage::SetRoot(server_->BaseUrl());
        GameManager::gameVersionLocked = false;
        GameData::SetSaveGamePath(folder_);
        GameData::current = std::make_unique<GameData>();
        Gamepad::usingTV = [] { return false; };
        engine::GameObject::Create("global")->AddComponent<Gamepad>();
        // Stands in for opening the store, so a press can be counted. The lambda holds this
        // fixture, so TearDown clears it before the fixture goes away.
        HomeScreen::openStorePage.Set([this] { ++storeOpened; });
    }
    void TearDown() override
    {
        HomeScreen::openStorePage.Set(nullptr);
        GameManager::gameVersionLocked = false;
        ScreenManagerMain::instance = nullptr;
        engine::Templates::Clear();
        server_.reset();
        CloudConfig::ResetForTesting();
        ConfigStorage::Reset();
        ZindleKey::ResetPublicKey();
        GameData::current.reset();
        GameData::SetSaveGamePath({});
        OnlineTest::TearDown();
    }

    // Publishes a gate document and the signed master document naming it.
    void PublishGate(const std::string& gate)
    {
        test::WriteFile(www_ / "gate.json", gate);
        // The switch is the string "true", not a JSON boolean, and the second key carries the
        // gate's address. Only the master is signed; the gate is written as plain JSON.
        nlohmann::ordered_json master = {{"updateRequired", "true"},
                                         {"updateRequired2", server_->Url("gate.json")}};
        test::WriteFile(www_ / ConfigStorage::MASTER_DOCUMENT, TextSigner::Sign(master.dump(), privatePem_).value());
        // In HTTP, max-age=0 makes a stored copy stale at once.
        test::WriteFile(www_ / (std::string(ConfigStorage::MASTER_DOCUMENT) + ".headers"),
                        nlohmann::json{{"Cache-Control", "max-age=0"}}.dump());
    }

    // The start-up's version check, answered through the global object's handler.
    Result CheckVersion()
    {
        std::optional<Result> answer;
        // The handler runs before the answer is stored, so once the pump sees an answer the lock
        // flag is already settled.
        CloudConfig::CheckUpdateRequired([&answer](Result r) {
            KorvanGlobal::HandleVersionCheck(r);
            answer = r;
        });
        EXPECT_TRUE(test::Pump([&] { return answer.has_value(); }));
        // With no answer the expectation above has already failed; Valid just gives the caller a
        // value, and no test here expects it.
        return answer.value_or(Result::Valid);
    }

    // The shipped Home layout under a canvas, after its first frames.
    engine::GameObject* ShowHome()
    {
        std::string error;
        engine::GameObject* layout = engine::Templates::Load("Korvan/UI/Home", &error);
        EXPECT_TRUE(layout) << error;
        if (!layout)
            return nullptr;
        auto* canvasObject = engine::GameObject::Create("Canvas");
        canvasObject->AddComponent<engine::RectTransform>();
        canvasObject->AddComponent<engine::Canvas>();
        engine::GameObject* home = engine::Instantiate(layout, canvasObject->transform());
        test::StepFrames(2);
        return home;
    }

    static inline std::string privatePem_, publicPem_;
    std::filesystem::path www_;
    std::unique_ptr<LocalServer> server_;
    int storeOpened = 0;
};

TEST_F(VersionLockoutTest, ABlacklistingConfigurationLocksTheFrontEndBehindTheStorePage)
{
    // This version is listed as current and as blacklisted, and the blacklist wins. The entry here
    // has a platform prefix; the late-answer test uses the bare number.
    PublishGate(R"({"current":["0.1.0"],"blacklisted":["Android 0.1.0"]})");
    ASSERT_EQ(CheckVersion(), Result::Blacklisted);
    EXPECT_TRUE(GameManager::gameVersionLocked);

    engine::GameObject* home = ShowHome();
    ASSERT_TRUE(home);
    engine::Transform* lockout = home->transform()->Find("Home/Lockout");
    ASSERT_TRUE(lockout);
    // Checks the parents too: a cover switched on under a hidden parent would not pass.
    EXPECT_TRUE(lockout->gameObject()->activeInHierarchy());
    lockout->gameObject()->GetComponent<engine::Button>()->onClick().Invoke();
    EXPECT_EQ(storeOpened, 1);
}

TEST_F(VersionLockoutTest, AnUpdateNagLeavesTheFrontEndOpen)
{
    // 0.1.0 is missing from the current list but not blacklisted, so the answer is UpdateRequired
    // and the lock stays false.
    PublishGate(R"({"current":["0.2.0"]})");
    ASSERT_EQ(CheckVersion(), Result::UpdateRequired);
    EXPECT_FALSE(GameManager::gameVersionLocked);
    engine::GameObject* home = ShowHome();
    ASSERT_TRUE(home);
    EXPECT_FALSE(home->transform()->Find("Home/Lockout")->gameObject()->activeSelf());
}

// Home is built before the check here, so the cover has to react to a flag that changes later, not
// just to its value at start.
TEST_F(VersionLockoutTest, TheLockoutFollowsAnAnswerThatComesAfterTheFrontEndOpened)
{
    engine::GameObject* home = ShowHome();
    ASSERT_TRUE(home);
    engine::Transform* lockout = home->transform()->Find("Home/Lockout");
    ASSERT_TRUE(lockout);
    EXPECT_FALSE(lockout->gameObject()->activeSelf());

    // Until the check answers the game runs unlocked.
    test::StepFrames(2);
    EXPECT_FALSE(lockout->gameObject()->activeSelf());

    PublishGate(R"({"current":["0.1.0"],"blacklisted":["0.1.0"]})");
    EXPECT_EQ(CheckVersion(), Result::Blacklisted);
    // The open screen gets two frames to pick up the new lock.
    test::StepFrames(2);
    EXPECT_TRUE(lockout->gameObject()->activeInHierarchy());
}

} // namespace
} // namespace korvan
