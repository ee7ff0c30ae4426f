/*
 * Feeds JSON message documents to ZindleMessages and checks what they leave behind: stored
 * notifications and banners, popups handed to subscribers, opened links and deep links that were
 * run. A document first has to pass its version and platform filters, then the entries of its
 * payload run in order. The results are static state, so the fixture resets them around each test,
 * together with the application version and the deep link handlers. The last test goes through the
 * whole chain on a local server, where a signed master document names the folders from which the
 * default documents are fetched.
 */
#include "online/ZindleMessages.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OnlineTestSupport.h"
#include "engine/io/AppFolders.h"
#include "online/CloudConfig.h"
#include "online/CloudSettings.h"
#include "online/ConfigStorage.h"
#include "online/DeepLinks.h"
#include "online/ZindleKey.h"
#include "platform/ApplicationInfo.h"
#include "platform/OsBridge.h"
#include "server/LocalServer.h"
#include "sign/TextSigner.h"

using namespace korvan;

namespace {

class ZindleMessagesTest : public test::OnlineTest {
protected:
    void SetUp() override
    {
        OnlineTest::SetUp();
        ZindleMessages::ResetForTesting();
        platform::OsBridge::Reset();
        // The version that the filter cases are measured against.
        platform::ApplicationInfo::SetVersion("1.2.1");
        DeepLinks::ResetForTesting();
        // The handler captures this, so TearDown has to unregister it before the fixture object is
        // destroyed.
        DeepLinks::RegisterDeeplinkHandler("replay", [this](const std::string& id, const auto& args) {
            replayed.push_back(id);
            EXPECT_FALSE(args.has_value());
        });
    }
    void TearDown() override
    {
        ZindleMessages::ResetForTesting();
        DeepLinks::ResetForTesting();
        platform::ApplicationInfo::Reset();
        platform::OsBridge::Reset();
        OnlineTest::TearDown();
    }
    // filters is a copy, so the caller's object is left alone. Passing {} gives a null value,
    // which the first operator[] turns into an object.
    static std::string Doc(nlohmann::json filters, std::vector<nlohmann::json> payload)
    {
        filters["payload"] = payload;
        return filters.dump();
    }
    // The single key names the kind of message and its value carries the data.
    static nlohmann::json Note(const std::string& id) { return {{"Notification", {{"id", id}, {"title", "T"}}}}; }
    std::vector<std::string> replayed;
};

TEST_F(ZindleMessagesTest, VersionAndPlatformFiltersDecideWhetherADocumentApplies)
{
    struct Case {
        nlohmann::json filters;
        bool applies;
    };
    const Case cases[] = {
        {nlohmann::json::object(), true},
        {{{"minimum-version", "1.2.1"}}, true},
        {{{"minimum-version", "1.3"}}, false},
        {{{"maximum-version", "1.2"}}, false},
        {{{"maximum-version", "1.2.1.0"}}, true},
        {{{"platforms", " iOS , Android "}}, true},
        {{{"platforms", "ios"}}, false},
        {{{"minimum-version", nullptr}, {"platforms", nullptr}}, true},
        {{{"minimum-version", "one.two"}}, false},
    };
    int n = 0;
    for (const Case& c : cases) {
        // Each case gets its own id, because a note stored by an earlier case would otherwise
        // satisfy the lookup.
        const std::string id = "note" + std::to_string(n++);
        ZindleMessages::HandleDocument(Doc(c.filters, {Note(id)}));
        EXPECT_EQ(ZindleMessages::GetNotification(id) != nullptr, c.applies) << c.filters.dump();
    }
    // Not an object, no payload, or a payload entry that is not a message.
    EXPECT_FALSE(ZindleMessages::HandleDocument("[]"));
    EXPECT_FALSE(ZindleMessages::HandleDocument("{}"));
    // The valid note stands before the bad entry and still must not be stored, so the payload has
    // to be checked as a whole before its first message runs.
    EXPECT_FALSE(ZindleMessages::HandleDocument(Doc({}, {Note("before"), 3})));
    EXPECT_FALSE(ZindleMessages::GetNotification("before"));
}

TEST_F(ZindleMessagesTest, ActionsRunInOrderAndPopupsNeedAListener)
{
    std::vector<std::string> order;
    // Nobody is subscribed yet, so this popup is lost and not kept for the later listener: order
    // ends up with one entry, not two.
    ZindleMessages::HandleDocument(Doc({}, {{{"Popup", {{"header", "unseen"}}}}}));
    // The listener captures locals by reference and is therefore unsubscribed before the test
    // ends. It notes whether the notification already exists at the moment the popup is shown.
    const engine::EventToken token = ZindleMessages::showPopup.Subscribe([&](const ZindleMessages::Popup& p) {
        order.push_back("popup " + p.head + " noted=" + (ZindleMessages::GetNotification("n") ? "yes" : "no"));
        ASSERT_TRUE(p.buttons);
        ASSERT_EQ(p.buttons->size(), 2u);
        EXPECT_EQ(p.defaultBtn, 2);
        // A button's action is a message action of its own.
        (*p.buttons)[1].action();
    });
    nlohmann::json watch = {{"label", "Watch"}};
    watch["action"] = {{"Deeplink", {{"command", "replay"}, {"path", "abc"}}}};
    // The fraction is deliberate input: 2.4 has to arrive in the listener as the whole number 2.
    nlohmann::json popup = {{"header", "H"}, {"defaultBtn", 2.4}};
    popup["buttons"] = nlohmann::json::array({nlohmann::json{{"label", "OK"}}, watch});
    nlohmann::json noteData = {{"id", "n"}, {"subtitle", "S"}, {"autoCancel", false}};
    noteData["image"] = {{"url", "res:x"}, {"sdf", true}};
    nlohmann::ordered_json message;
    message["Notification"] = noteData;
    message["Popup"] = popup;
    // Parsing the dump into a plain json sorts the keys by name. Notification still comes before
    // Popup, which is the order that "noted=yes" depends on.
    EXPECT_TRUE(ZindleMessages::HandleDocument(Doc({}, {nlohmann::json::parse(message.dump())})));
    ZindleMessages::showPopup.Unsubscribe(token);
    ASSERT_EQ(order.size(), 1u);
    EXPECT_EQ(order[0], "popup H noted=yes");
    EXPECT_EQ(replayed, std::vector<std::string>{"abc"});
    const ZindleMessages::Notification* note = ZindleMessages::GetNotification("n");
    ASSERT_TRUE(note);
    EXPECT_TRUE(note->autoCancel);
    EXPECT_TRUE(note->icon.sdf);
    EXPECT_EQ(note->sub, "S");
}

TEST_F(ZindleMessagesTest, LinksOpenOnlyWebAddressesAndDeepLinksOnlyTheGamesCommands)
{
    // Only the last entry may open. The first is not a web address, and in the second url-android
    // takes precedence over a url that would have been accepted, with no falling back to it. The
    // third names settings and not replay, so the replay handler stays unused.
    ZindleMessages::HandleDocument(Doc({}, {
        {{"Link", {{"url", "file:///etc/passwd"}}}},
        {{"Link", {{"url-android", "javascript:alert(1)"}, {"url", "https://example.com/"}}}},
        {{"Deeplink", {{"command", "settings"}, {"path", "x"}}}},
        {{"Link", {{"url", "https://example.com/game"}}}},
    }));
    const std::string opened = test::ReadFile(platform::OsBridge::OutboxFolder() / "opened-urls.txt");
    EXPECT_EQ(opened, "https://example.com/game\n");
    EXPECT_TRUE(replayed.empty());
}

TEST_F(ZindleMessagesTest, BannersAndColoursAreReadAsDocumentsGiveThem)
{
    // The second banner has no template and is left out, without costing the first one its place.
    ZindleMessages::HandleDocument(Doc({}, {
        {{"Banner", {{"id", "b"}, {"template", "Promo"}, {"colors", {{"bg", "ff0000"}}}, {"extra", 1}}}},
        {{"Banner", {{"id", "no-template"}}}},
    }));
    ASSERT_EQ(ZindleMessages::GetBanners().size(), 1u);
    const auto& banner = ZindleMessages::GetBanners().at("b");
    EXPECT_EQ(banner.data["extra"], 1);
    EXPECT_FLOAT_EQ(banner.colors.at("bg").r, 1.0f);
    // The digits after 0x are read in pairs as red, green, blue and alpha: 80 gives red 128 / 255
    // = 0.502, and the last 00 gives alpha 0.
    auto c = ZindleMessages::GetColorFromHex("0x80ff0000");
    EXPECT_NEAR(c.r, 0.502f, 0.001f);
    EXPECT_FLOAT_EQ(c.a, 0.0f);
    // Three digits are not doubled as in CSS. They split into ff and a lone f, so green is 15 /
    // 255, and blue, with no digits left, stays at 1.
    c = ZindleMessages::GetColorFromHex("fff");
    EXPECT_FLOAT_EQ(c.g, 15.0f / 255.0f);
    EXPECT_FLOAT_EQ(c.b, 1.0f);
    c = ZindleMessages::GetColorFromHex("#ff0000");
    EXPECT_FLOAT_EQ(c.g, 1.0f);
}

TEST_F(ZindleMessagesTest, DocumentNamesBecomeFilesOfTheirFolders)
{
    // The first list belongs to the first folder and the second list to the second. A slash is
    // added only where the folder lacks one, and blanks around names are trimmed.
    EXPECT_EQ(ZindleMessages::DocumentAddresses(std::string("http://s/m/"), std::string("http://s/g"), "default",
                                                 " a , b "),
              (std::vector<std::string>{"http://s/m/default.json", "http://s/g/a.json", "http://s/g/b.json"}));
    // Without a second folder its name x is dropped. Slashes, '?' and '=' are percent-encoded, so
    // the name stays one file in its folder and can neither climb out of it nor add a query.
    EXPECT_EQ(ZindleMessages::DocumentAddresses(std::string("http://s/m"), std::nullopt, "../../config/master?x=1", "x"),
              (std::vector<std::string>{"http://s/m/..%2F..%2Fconfig%2Fmaster%3Fx%3D1.json"}));
}

TEST_F(ZindleMessagesTest, TheServersDefaultDocumentsAreFetchedAndRun)
{
    std::string privatePem, publicPem;
    // The master document has to verify against the key in force, so the test installs a key of
    // its own. The message documents below are written unsigned.
    ASSERT_TRUE(TextSigner::GenerateKeyPem(privatePem, publicPem));
    ASSERT_TRUE(ZindleKey::SetPublicKeyPem(publicPem));
    CloudConfig::ResetForTesting();
    CloudSettings::ResetForTesting();
    const auto www = folder_ / "www";
    LocalServer::Options options;
    options.root = www;
    LocalServer server(options);
    // The server starts first, because the storage root and the folder addresses in the master
    // document are taken from it.
    ASSERT_TRUE(server.Start());
    ConfigStorage::SetRoot(server.BaseUrl());
    test::WriteFile(www / ConfigStorage::MASTER_DOCUMENT,
                    TextSigner::Sign(nlohmann::json{{"messagesFolder", server.Url("messages/")},
                                                    {"messagesFolderGlobal", server.Url("messages/global")}}
                                         .dump(),
                                     privatePem)
                        .value());
    // The lower-case name applies as well as "Android" does, so case is ignored in the platform
    // filter.
    test::WriteFile(www / "messages" / "default.json", Doc({{"platforms", "android"}}, {Note("local")}));
    test::WriteFile(www / "messages" / "global" / "default.json", Doc({}, {Note("global")}));
    ZindleMessages::GetMessagesFromServer();
    // The documents arrive after the call has returned, so the test waits until both notes are
    // there.
    EXPECT_TRUE(test::Pump([] { return ZindleMessages::GetNotification("local") && ZindleMessages::GetNotification("global"); }));
    server.Stop();
    CloudConfig::ResetForTesting();
    ConfigStorage::Reset();
    ZindleKey::ResetPublicKey();
}

} // namespace
