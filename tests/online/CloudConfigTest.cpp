/*
 * Runs CloudConfig end to end against a LocalServer: documents are signed with a key pair made for
 * the suite, written under the server's root, and read back through CloudConfig's static calls,
 * which the helpers pump until their callbacks come. The current configuration, the public key,
 * the storage root and the locale are shared by the whole process, so every test sets them up and
 * puts them back. Calling ResetForTesting in the middle of a test plays a restart: what is in
 * memory is forgotten while the stored copies remain. Cache-Control headers decide whether a later
 * call asks the server again.
 */
#include "online/CloudConfig.h"

#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "OnlineTestSupport.h"
#include "core/Base64Url.h"
#include "online/ConfigStorage.h"
#include "online/ZindleKey.h"
#include "platform/DeviceIds.h"
#include "platform/DeviceLocale.h"
#include "server/LocalServer.h"
#include "sign/TextSigner.h"

using namespace korvan;
using Result = CloudConfig::VersionCheckResult;
using korvan::test::OnlineTest;
using korvan::test::Pump;

namespace {

class CloudConfigTest : public OnlineTest {
protected:
    // One key pair serves the whole suite. The private half signs what the tests publish, and
    // SetUp installs the public half for each test, since TearDown removes it.
    static void SetUpTestSuite() { ASSERT_TRUE(TextSigner::GenerateKeyPem(privatePem_, publicPem_)); }

    // The public key has to be in place before a document is read, or its signature could not be
    // verified. The server is started before its address is handed to ConfigStorage.
    void SetUp() override
    {
        OnlineTest::SetUp();
        ASSERT_TRUE(ZindleKey::SetPublicKeyPem(publicPem_));
        CloudConfig::ResetForTesting();
        www_ = folder_ / "www";
        std::filesystem::create_directories(www_);
        LocalServer::Options options;
        options.root = www_;
        server_ = std::make_unique<LocalServer>(options);
        ASSERT_TRUE(server_->Start());
        ConfigStorage::SetRoot(server_->BaseUrl());
    }
    void TearDown() override
    {
        server_.reset();
        CloudConfig::ResetForTesting();
        ConfigStorage::Reset();
        ZindleKey::ResetPublicKey();
        platform::DeviceLocale::SetLocale(std::nullopt);
        OnlineTest::TearDown();
    }

    // Publishes a document; headers replace the server's defaults.
    void Publish(const std::string& path, const std::string& text, const nlohmann::json& headers = nullptr)
    {
        // Headers go to a second file beside the document. Publishing the same path again without
        // headers leaves an earlier headers file in force.
        test::WriteFile(www_ / path, text);
        if (!headers.is_null())
            test::WriteFile(www_ / (path + ".headers"), headers.dump());
    }
    // Signs the serialized members, so the signature covers exactly the text that is served. A
    // failed signing throws at value() instead of publishing something unsigned.
    void PublishMaster(nlohmann::ordered_json members, const nlohmann::json& headers = nullptr)
    {
        Publish(ConfigStorage::MASTER_DOCUMENT, TextSigner::Sign(members.dump(), privatePem_).value(), headers);
    }
    std::string Url(const std::string& path) const { return server_->Url(path); }

    // Null is a valid answer here, so a separate flag tells when the callback has come. A call
    // that never answers also returns null, but is reported by the expectation on Pump.
    static std::shared_ptr<CloudConfig> Current()
    {
        bool done = false;
        std::shared_ptr<CloudConfig> out;
        CloudConfig::GetCurrent([&](std::shared_ptr<CloudConfig> c) {
            out = c;
            done = true;
        });
        EXPECT_TRUE(Pump([&] { return done; }));
        return out;
    }
    static Result CheckVersion()
    {
        std::optional<Result> result;
        CloudConfig::CheckUpdateRequired([&](Result r) { result = r; });
        EXPECT_TRUE(Pump([&] { return result.has_value(); }));
        // The fallback is the same as a real answer, so only the expectation above reveals a check
        // that never finished.
        return result.value_or(Result::Valid);
    }
    static std::optional<std::string> UserId()
    {
        bool done = false;
        std::optional<std::string> out;
        CloudConfig::GetUserId([&](std::optional<std::string> id) {
            out = id;
            done = true;
        });
        EXPECT_TRUE(Pump([&] { return done; }));
        return out;
    }

    static inline std::string privatePem_, publicPem_;
    std::filesystem::path www_;
    std::unique_ptr<LocalServer> server_;
};

} // namespace

TEST_F(CloudConfigTest, NoNetworkAndNoStoredCopyGivesNone)
{
    ConfigStorage::SetOffline();
    EXPECT_EQ(Current(), nullptr);
    EXPECT_EQ(CloudConfig::GetImageShareText(), std::nullopt);
    // With no configuration to ask, the check lets the player go on instead of demanding an
    // update.
    EXPECT_EQ(CheckVersion(), Result::Valid);
}

TEST_F(CloudConfigTest, SignedMasterDocumentIsRead)
{
    // Both replaySubmit and replaySubmit2 are given, to show that the newer member wins when the
    // two disagree.
    PublishMaster({{"uri", Url(ConfigStorage::MASTER_DOCUMENT)},
                   {"imageShareText", "Look at this"},
                   {"missionsConfig", Url("missions.json")},
                   {"translationPatchConfig", 5},
                   {"replaySubmit", "http://old/${length}"},
                   {"replaySubmit2", "http://new/${user_id}/${length}/${md5}"},
                   {"replayFetch", "http://fetch/${replay_id}"}});
    auto config = Current();
    ASSERT_TRUE(config);
    EXPECT_TRUE(config->valid);
    EXPECT_EQ(config->imageShareText, "Look at this");
    EXPECT_EQ(config->missionsConfigUri, Url("missions.json"));
    EXPECT_EQ(config->translationPatchConfigUri, std::nullopt); // a number counts as absent
    EXPECT_EQ(config->replaySubmitUri, "http://new/${user_id}/${length}/${md5}");
    // The flag follows from the template's text: the submit template holds ${user_id}, while the
    // fetch template has only ${replay_id}.
    EXPECT_TRUE(config->replaySubmitRequiresUserId);
    EXPECT_FALSE(config->replayFetchRequiresUserId);
    EXPECT_EQ(CloudConfig::GetImageShareText(), "Look at this");
    // Kept in the encrypted cache, never in the clear.
    auto* entry = CloudConfig::configCache().GetFileInfo(CloudConfig::MASTER_CACHEFILE_NAME);
    ASSERT_TRUE(entry);
    // The stored file is searched for text that is known to be in the document; finding it would
    // mean that the copy was written unencrypted.
    EXPECT_EQ(test::ReadFile(CloudConfig::configCache().GetPath("master")).find("Look at this"), std::string::npos);
    EXPECT_EQ(config->expiry, entry->expiry);
}

TEST_F(CloudConfigTest, UnverifiedDocumentsAreIgnored)
{
    // Three ways to be invalid: JSON without a signature, a good signature over an array where an
    // object is needed, and no text at all.
    EXPECT_FALSE(CloudConfig(std::optional<std::string>("{\"uri\":\"x\"}")).valid);
    EXPECT_FALSE(CloudConfig(TextSigner::Sign("[1,2]", privatePem_)).valid);
    EXPECT_FALSE(CloudConfig(std::nullopt).valid);

    // With no-store this document is not kept, so the next call goes to the server and meets the
    // signed one.
    Publish(ConfigStorage::MASTER_DOCUMENT, "{\"imageShareText\":\"unsigned\"}", {{"Cache-Control", "no-store"}});
    EXPECT_EQ(Current(), nullptr);

    // With max-age=0 the copy expires at once, which makes the next call fetch the changed
    // document.
    PublishMaster({{"imageShareText", "first"}}, {{"Cache-Control", "max-age=0"}});
    auto first = Current();
    ASSERT_TRUE(first);
    std::string signedText = TextSigner::Sign("{\"imageShareText\":\"second\"}", privatePem_).value();
    // One changed character at the end is enough to make the verification fail.
    signedText.back() = ' '; // tampered
    Publish(ConfigStorage::MASTER_DOCUMENT, signedText, {{"Cache-Control", "max-age=0"}});
    auto after = Current();
    // Compares pointers, not contents: a failed refresh must leave the very same object in place.
    EXPECT_EQ(after, first); // the previous configuration stays
    EXPECT_EQ(CloudConfig::GetImageShareText(), "first");
}

TEST_F(CloudConfigTest, ImmutableStoredCopyIsReadAgainWithoutTheNetwork)
{
    PublishMaster({{"imageShareText", "stored"}}, {{"Cache-Control", "public, immutable"}});
    auto first = Current();
    ASSERT_TRUE(first);
    // The lowest time marks a copy that doesn't expire, not one that expired long ago; the calls
    // below go on using it.
    EXPECT_EQ(first->expiry, UtcClock::MinValue());
    auto second = Current();
    ASSERT_TRUE(second);
    EXPECT_NE(second, first); // rebuilt from the stored copy
    EXPECT_EQ(second->imageShareText, "stored");
    // The second call built a new object, yet the server was asked only once.
    EXPECT_EQ(server_->RequestCount("/" + std::string(ConfigStorage::MASTER_DOCUMENT)), 1u);

    // A new process starts from the stored copy too.
    CloudConfig::ResetForTesting();
    // With the server stopped, the stored copy is the only place the text can still come from.
    server_->Stop();
    auto restarted = Current();
    ASSERT_TRUE(restarted);
    EXPECT_EQ(restarted->imageShareText, "stored");
}

TEST_F(CloudConfigTest, VersionGateDocuments)
{
    struct Case {
        const char* name;
        std::optional<std::string> text;
        Result result;
    };
    // The running build counts as version 0.1.0 on Android. A plain true or false decides
    // directly, and an array lists the accepted versions, with or without the platform in front.
    // In an object, blacklisted beats current, and a missing current list accepts no version. Text
    // that can't be parsed or has the wrong type gives Valid, so a broken document locks nobody
    // out.
    const Case cases[] = {
        {"none", std::nullopt, Result::Valid},
        {"true", "true", Result::UpdateRequired},
        {"false", "false", Result::Valid},
        {"array with this version", "[\"0.0.9\", \"0.1.0\"]", Result::Valid},
        {"array with platform and version", "[\"Android 0.1.0\"]", Result::Valid},
        {"array without it", "[\"0.2.0\", \"iOS 0.1.0\"]", Result::UpdateRequired},
        {"blacklisted and current", R"({"current":["0.1.0"],"blacklisted":["0.1.0"]})", Result::Blacklisted},
        {"current only", R"({"current":["0.1.0"]})", Result::Valid},
        {"neither", R"({"current":["0.2.0"]})", Result::UpdateRequired},
        {"no current", R"({"blacklisted":["0.0.1"]})", Result::UpdateRequired},
        {"wrong member type", R"({"current":"0.1.0"})", Result::Valid},
        {"malformed", "[\"0.1.0\"", Result::Valid},
        {"other content", "\"0.1.0\"", Result::Valid},
    };
    for (const Case& c : cases)
        EXPECT_EQ(CloudConfig::EvaluateVersionGate(c.text), c.result) << c.name;
}

TEST_F(CloudConfigTest, VersionCheckFollowsTheMasterDocument)
{
    // The version is listed as current and, with its platform, as blacklisted. The result shows
    // both that the blacklist wins and that updateRequired2 is preferred, since the plain "true"
    // in updateRequired would give UpdateRequired.
    Publish("gate.json", R"({"current":["0.1.0"],"blacklisted":["Android 0.1.0"]})");
    PublishMaster({{"updateRequired", "true"}, {"updateRequired2", Url("gate.json")}}, {{"Cache-Control", "max-age=0"}});
    EXPECT_EQ(CheckVersion(), Result::Blacklisted);
    EXPECT_EQ(server_->RequestCount("/gate.json"), 1u);

    // Without updateRequired2, the text of updateRequired is itself the gate document, so there is
    // no address to fetch.
    PublishMaster({{"updateRequired", "true"}}, {{"Cache-Control", "max-age=0"}});
    EXPECT_EQ(CheckVersion(), Result::UpdateRequired);
    EXPECT_EQ(server_->RequestCount("/gate.json"), 1u); // no further fetch

    PublishMaster({{"imageShareText", "no gate"}}, {{"Cache-Control", "max-age=0"}});
    EXPECT_EQ(CheckVersion(), Result::Valid);
}

TEST_F(CloudConfigTest, UserIdIsFetchedOnceAndKept)
{
    // The country code in the request comes from this locale, here DE.
    platform::DeviceLocale::SetLocale("de_DE.UTF-8");
    // The answer swaps the two parts of the path and keeps four characters of the device id:
    // device "abcd1234" in DE gives "user-DE-abcd". A wrong or unfilled placeholder would
    // therefore show in the result.
    server_->Route(R"(/uid/(.*)/(.*))", [](const httplib::Request& req, httplib::Response& res) {
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content("user-" + std::string(req.matches[2]) + "-" + std::string(req.matches[1]).substr(0, 4), "text/plain");
    });
    PublishMaster({{"getUserId", Url("uid/${device_id}/${country_code}")}});
    std::string device = platform::DeviceIds::DeviceUniqueIdentifier();
    std::string expected = "user-DE-" + device.substr(0, 4);
    EXPECT_EQ(UserId(), expected);
    EXPECT_EQ(UserId(), expected);
    // Taken after both calls. An equal total after the restart means that neither the master
    // document nor the user id was fetched again.
    size_t requests = server_->TotalRequests();

    // A new process reads the stored copy without a request.
    CloudConfig::ResetForTesting();
    EXPECT_EQ(UserId(), expected);
    EXPECT_EQ(server_->TotalRequests(), requests);
}

TEST_F(CloudConfigTest, ReplayTemplates)
{
    server_->Route("/uid", [](const httplib::Request&, httplib::Response& res) {
        res.set_header("Cache-Control", "public, max-age=3600");
        res.set_content("U1", "text/plain");
    });
    PublishMaster({{"getUserId", Url("uid")},
                   {"replaySubmit", "http://r/${user_id}/${length}/${md5}/${length}"},
                   {"replayFetch2", "http://f/${replay_id}"}});
    // The bytes F0 to FF are chosen high enough for the encoded text to contain "-" and "_", the
    // two characters in which the URL-safe alphabet differs from plain Base64.
    std::array<uint8_t, 16> md5{};
    for (size_t i = 0; i < md5.size(); ++i)
        md5[i] = static_cast<uint8_t>(0xF0 + i);
    const std::string md5Text = Base64Url::Encode(md5);
    // 16 bytes are 128 bits, which at 6 bits a character take 22 characters without padding.
    ASSERT_EQ(md5Text.size(), 22u);

    std::optional<std::string> fetch;
    bool fetched = false;
    CloudConfig::GetReplayFetchUri("id with/slash", [&](std::optional<std::string> a) {
        fetch = a;
        fetched = true;
    });
    ASSERT_TRUE(Pump([&] { return fetched; }));
    // The id is percent-encoded, so its slash can't split the path into another segment.
    EXPECT_EQ(fetch, "http://f/id%20with%2Fslash");
    EXPECT_EQ(server_->RequestCount("/uid"), 0u); // no user id needed

    std::optional<std::string> submit;
    bool submitted = false;
    // This template needs the user id, so the callback comes only after /uid has answered.
    // ${length} stands in it twice, and both places must be filled.
    CloudConfig::GetReplaySubmitUri(12345, md5, [&](std::optional<std::string> a) {
        submit = a;
        submitted = true;
    });
    ASSERT_TRUE(Pump([&] { return submitted; }));
    EXPECT_EQ(submit, "http://r/U1/12345/" + md5Text + "/12345");

    auto config = CloudConfig::current();
    ASSERT_TRUE(config);
    // Called directly on the object, nothing fetches the id: a missing user id becomes empty text
    // and leaves two slashes in a row.
    EXPECT_EQ(config->GetReplaySubmitUri(std::nullopt, 1, md5), "http://r//1/" + md5Text + "/1");
    CloudConfig withUser(TextSigner::Sign(R"({"replayFetch":"http://f/${user_id}/${replay_id}/${user_id}"})", privatePem_));
    EXPECT_TRUE(withUser.replayFetchRequiresUserId);
    EXPECT_EQ(withUser.GetReplayFetchUri("U2", "a&b"), "http://f/U2/a%26b/U2");
    // A signed empty object is a valid document that simply has no templates, so there is no
    // address to give.
    CloudConfig bare(TextSigner::Sign("{}", privatePem_));
    EXPECT_EQ(bare.GetReplayFetchUri("x", "y"), std::nullopt);
}

TEST_F(CloudConfigTest, BundleListIsVerified)
{
    PublishMaster({{"bundleRoot", Url("bundles/")}}, {{"Cache-Control", "max-age=0"}});
    Publish("bundles/android.json", TextSigner::Sign("{\"src\":\"pack.bin\",\"items\":[]}", privatePem_).value());
    std::optional<std::string> root, list;
    bool done = false;
    CloudConfig::GetBundleConfig([&](std::optional<std::string> r, std::optional<std::string> l) {
        root = r;
        list = l;
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_EQ(root, Url("bundles/"));
    // The list arrives as the bare JSON, with the signature already checked and taken off.
    EXPECT_EQ(list, "{\"src\":\"pack.bin\",\"items\":[]}");

    Publish("bundles/android.json", "{\"src\":\"unsigned\"}", {{"Cache-Control", "no-store"}});
    // Without this the verified copy stored by the first call could answer, and the unsigned
    // document would never be read.
    CloudConfig::configCache().RemoveFile(CloudConfig::BUNDLE_CACHEFILE_NAME);
    // The flag must be cleared, or Pump would return before the second callback.
    done = false;
    CloudConfig::GetBundleConfig([&](std::optional<std::string> r, std::optional<std::string> l) {
        root = r;
        list = l;
        done = true;
    });
    ASSERT_TRUE(Pump([&] { return done; }));
    EXPECT_EQ(root, Url("bundles/"));
    // The variable still held the first list, so an empty value proves that the refused document
    // was reported as none, while the root is still given.
    EXPECT_EQ(list, std::nullopt);
}
