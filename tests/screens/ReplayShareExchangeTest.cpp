/*
 * Plays whole replay shares against a local HTTP server and checks the link or the error message
 * they end with. A test first publishes a signed master document naming the submit address,
 * scripts the server's answers where it needs its own, and lets Run drive an exchange until it is
 * done. The scripted requests go plan, upload, confirm, and what arrives is kept in fixture
 * strings for the test to read. Handlers and tests share those strings under mutex_, so a test
 * must not hold the lock while an exchange runs.
 */
#include "screens/ReplayShareExchange.h"

#include <gtest/gtest.h>

#include <mutex>
#include <nlohmann/json.hpp>

#include "online/CloudConfig.h"
#include "online/ConfigStorage.h"
#include "online/OnlineTestSupport.h"
#include "online/ZindleKey.h"
#include "server/LocalServer.h"
#include "sign/TextSigner.h"

using namespace korvan;

namespace {

class ReplayShareExchangeTest : public test::OnlineTest {
protected:
    // One key pair serves the whole suite, which is why the key strings are static. PublishMaster
    // signs with the private half and SetUp installs the public half.
    static void SetUpTestSuite() { ASSERT_TRUE(TextSigner::GenerateKeyPem(privatePem_, publicPem_)); }

    void SetUp() override
    {
        OnlineTest::SetUp();
        test::CreateGlobal();
        ASSERT_TRUE(ZindleKey::SetPublicKeyPem(publicPem_));
        CloudConfig::ResetForTesting();
        std::filesystem::create_directories(folder_ / "www");
        LocalServer::Options options;
        options.root = folder_ / "www";
        server_ = std::make_unique<LocalServer>(options);
        // What a scripted server answers to the upload and confirm steps,
        // with the headers the upload arrived with.
        server_->Http().Post("/scripted/upload", [this](const httplib::Request& req, httplib::Response& res) {
            // httplib runs handlers on its own threads, so whatever the test thread also touches
            // is taken under the lock.
            std::lock_guard lock(mutex_);
            uploadHeaders_ = req.headers;
            uploadBody_ = req.body;
            res.set_content(R"({"slot":"s"})", "application/json");
        });
        server_->Http().Post("/scripted/confirm", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            confirmBody_ = req.body;
            res.set_content(confirmReply_, "application/json");
        });
        server_->Http().Post("/scripted/error", [this](const httplib::Request& req, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            errorReport_ = req.body;
            res.status = 204;
        });
        server_->Route(R"(/scripted/plan)", [this](const httplib::Request&, httplib::Response& res) {
            std::lock_guard lock(mutex_);
            res.status = planStatus_;
            res.set_content(plan_, "application/json");
        });
        ASSERT_TRUE(server_->Start());
        ConfigStorage::SetRoot(server_->BaseUrl());
    }
    void TearDown() override
    {
        // The server goes first, as its handlers capture this fixture. Left to the destructor it
        // would go after mutex_ and the strings they use, since members are destroyed in reverse
        // order of declaration.
        server_.reset();
        CloudConfig::ResetForTesting();
        ConfigStorage::Reset();
        ZindleKey::ResetPublicKey();
        OnlineTest::TearDown();
    }

    // Needs the running server, as the addresses are built on it. The ${...} parts go into the
    // document as they stand, as placeholders to be filled later.
    void PublishMaster(const std::string& submit)
    {
        nlohmann::json master = {{"replaySubmit", submit}, {"replayFetch", server_->Url("replays/${replay_id}")}};
        test::WriteFile(folder_ / "www" / ConfigStorage::MASTER_DOCUMENT, TextSigner::Sign(master.dump(), privatePem_).value());
    }

    struct Outcome {
        std::optional<ReplayShareExchange::Link> link;
        std::optional<std::string> error;
        bool upgrade = false;
        std::vector<std::string> feedback;
    };
    // Each call uses a fresh exchange, so a test can run several in a row. The callbacks write
    // into out by reference, so none may come after Run returns; pumping until done is what keeps
    // this order.
    Outcome Run(const std::string& file)
    {
        Outcome out;
        auto exchange = std::make_shared<ReplayShareExchange>();
        exchange->onFeedback = [&out](const std::string& t) { out.feedback.push_back(t); };
        exchange->onError = [&out](const std::string& m, bool upgrade) {
            out.error = m;
            out.upgrade = upgrade;
        };
        exchange->onLink = [&out](const ReplayShareExchange::Link& l) { out.link = l; };
        exchange->Start(std::vector<uint8_t>(file.begin(), file.end()));
        EXPECT_TRUE(test::Pump([&] { return exchange->done; }));
        return out;
    }
    // Takes the lock itself, and a std::mutex cannot be locked twice by one thread, so call it
    // without holding mutex_. The same goes for Script.
    void Confirm(std::string reply)
    {
        std::lock_guard lock(mutex_);
        confirmReply_ = std::move(reply);
    }
    void Script(std::string plan, int status = 200)
    {
        std::lock_guard lock(mutex_);
        plan_ = std::move(plan);
        planStatus_ = status;
    }

    static inline std::string privatePem_, publicPem_;
    std::unique_ptr<LocalServer> server_;
    std::mutex mutex_;
    std::string plan_;
    int planStatus_ = 200;
    std::string confirmReply_ = R"({"url":"wobbokorvan://replay/abc"})";
    httplib::Headers uploadHeaders_;
    std::string uploadBody_, confirmBody_, errorReport_;
};

TEST_F(ReplayShareExchangeTest, TheLocalServerTakesTheReplayAndGivesALinkToIt)
{
    PublishMaster(server_->Url("replays/submit?length=${length}&md5=${md5}"));
    const std::string file = std::string("KRVN") + std::string(300, '\x01');
    Outcome out = Run(file);
    ASSERT_FALSE(out.error) << *out.error;
    ASSERT_TRUE(out.link && out.link->url);
    ASSERT_EQ(out.link->url->rfind("wobbokorvan://replay/", 0), 0u);
    EXPECT_EQ(out.link->subject, "Wobbo Korvan");
    EXPECT_EQ(out.link->body, "Check out my score in Wobbo Korvan! {0}");
    EXPECT_EQ(out.feedback.size(), 3u);
    EXPECT_EQ(server_->Replays().Stored(out.link->url->substr(21)), file);
}

TEST_F(ReplayShareExchangeTest, InitRepliesEndTheExchangeWithTheirMessage)
{
    PublishMaster(server_->Url("scripted/plan"));
    const nlohmann::json upload = {{"uri", server_->Url("scripted/upload")}};
    struct Case {
        std::string plan;
        int status;
        std::string message;
        bool upgrade;
    };
    // A text in upgrade or error is shown as it stands; true or a number there brings a stock
    // message. A reply that is no object, or has neither of these nor an upload, is a bad one.
    // Status 500 outranks the body: the same {} gives two different messages.
    const Case cases[] = {
        {R"({"upgrade": true})", 200, "Error - You need to be on the latest version to use this feature", true},
        {R"({"upgrade": "Please update"})", 200, "Please update", true},
        {nlohmann::json{{"error", "Not today"}, {"upload", upload}}.dump(), 200, "Not today", false},
        {R"({"error": 7})", 200, "Server refused upload.", false},
        {"[1, 2]", 200, "Error - Bad init response.", false},
        {"{}", 200, "Error - Bad init response.", false},
        {"{}", 500, "Error - Can't connect to server.", false},
    };
    for (const Case& c : cases) {
        Script(c.plan, c.status);
        Outcome out = Run("replay");
        // An unset error equals no string, so a run that reports nothing fails here too.
        EXPECT_EQ(out.error, c.message) << c.plan;
        EXPECT_EQ(out.upgrade, c.upgrade) << c.plan;
        EXPECT_FALSE(out.link);
    }
    // The third case offers an upload next to its error, so an exchange that ignored the error
    // would have left bytes here.
    std::lock_guard lock(mutex_);
    EXPECT_TRUE(uploadBody_.empty()) << "an error reply must upload nothing";
}

TEST_F(ReplayShareExchangeTest, ServerChosenRequestsKeepTheirHeadersButNotTheConnectionsOwn)
{
    PublishMaster(server_->Url("scripted/plan"));
    // An upgrade of false must not count as a demand to upgrade. Of the headers, X-Slot is the one
    // the plan may choose; a Content-Length of 1, for example, would contradict the 16 bytes of
    // the body.
    nlohmann::json plan = {
        {"upgrade", false},
        {"upload",
         {{"uri", server_->Url("scripted/upload")},
          {"headers", {{"X-Slot", "7"}, {"Host", "elsewhere.example"}, {"Connection", "close"},
                       {"Content-Length", "1"}, {"Transfer-Encoding", "chunked"}}}}},
        {"onUploaded", server_->Url("scripted/confirm")}};
    Script(plan.dump());
    Outcome out = Run("the replay bytes");
    ASSERT_TRUE(out.link) << out.error.value_or("");
    EXPECT_EQ(out.link->url, "wobbokorvan://replay/abc");
    std::lock_guard lock(mutex_);
    EXPECT_EQ(uploadBody_, "the replay bytes");
    EXPECT_EQ(confirmBody_, R"({"slot":"s"})");
    // A missing header reads as an empty text, which is how Transfer-Encoding is shown to be left
    // out.
    auto header = [&](const char* name) {
        auto it = uploadHeaders_.find(name);
        return it == uploadHeaders_.end() ? std::string() : it->second;
    };
    EXPECT_EQ(header("X-Slot"), "7");
    EXPECT_NE(header("Host"), "elsewhere.example");
    EXPECT_EQ(header("Content-Length"), "16");
    EXPECT_EQ(header("Transfer-Encoding"), "");
}

TEST_F(ReplayShareExchangeTest, AnUploadToAnAddressThatIsNotHttpFailsAndIsReported)
{
    PublishMaster(server_->Url("scripted/plan"));
    // onUploaded is given so that an empty confirmBody_ means the step was skipped after the
    // failure, not that it had no address.
    Script(nlohmann::json{{"upload", {{"uri", "file:///etc/passwd"}}},
                          {"onError", server_->Url("scripted/error")},
                          {"onUploaded", server_->Url("scripted/confirm")}}
               .dump());
    Outcome out = Run("bytes");
    EXPECT_EQ(out.error, "Error - upload failed");
    // The report is sent after the message; nobody waits for its answer.
    test::Pump([this] {
        std::lock_guard lock(mutex_);
        return !errorReport_.empty();
    });
    std::lock_guard lock(mutex_);
    EXPECT_NE(errorReport_.find("http"), std::string::npos) << errorReport_;
    EXPECT_TRUE(confirmBody_.empty());
}

TEST_F(ReplayShareExchangeTest, ConfirmRepliesSetOrClearTheShareTexts)
{
    PublishMaster(server_->Url("scripted/plan"));
    Script(nlohmann::json{{"upload", {{"uri", server_->Url("scripted/upload")}}},
                          {"onUploaded", server_->Url("scripted/confirm")}}
               .dump());
    Confirm(R"({"url":"wobbokorvan://replay/x","subject":"S","body":3})");
    Outcome out = Run("bytes");
    ASSERT_TRUE(out.link);
    EXPECT_EQ(out.link->subject, "S");
    // The number 3 is no text, so the body comes out unset.
    EXPECT_FALSE(out.link->body);
    Confirm(R"({"error":"Rejected"})");
    EXPECT_EQ(Run("bytes").error, "Rejected");
    Confirm(R"({"nothing":1})");
    EXPECT_EQ(Run("bytes").error, "Error - Bad confirm response.");
}

TEST_F(ReplayShareExchangeTest, NoSubmitTemplateMeansNoServer)
{
    // The document is properly signed and the server is up; the replaySubmit entry is what it
    // lacks, and the message is about that.
    test::WriteFile(folder_ / "www" / ConfigStorage::MASTER_DOCUMENT, TextSigner::Sign("{}", privatePem_).value());
    EXPECT_EQ(Run("bytes").error, "Error - No Server Found");
}

} // namespace
