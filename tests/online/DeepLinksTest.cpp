/*
 * Follows a link from an activity's intent to the handler registered for its command. Open sets
 * the intent and resumes the application, and DoDeepPendingDeeplinks then runs the link that was
 * taken; some tests call Dispatch or ExecuteDeeplink directly and skip the intent. The handlers
 * record their arguments in calls and the log sink fills log, so a test can check both what ran
 * and what was refused. DeepLinks keeps its scheme and handlers in static state, which is reset
 * before and after each test.
 */
#include "online/DeepLinks.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/base/Log.h"
#include "platform/Activity.h"
#include "platform/Intent.h"

using korvan::DeepLinks;

namespace {

struct Call {
    std::string command;
    std::string argument;
    // Without a value the link had no usable query.
    std::optional<DeepLinks::QueryArguments> query;
};

class DeepLinksTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A command keeps its first handler, so without this reset one from an earlier test could
        // stay, bound to a destroyed fixture.
        DeepLinks::ResetForTesting();
        DeepLinks::deeplinkProtocol = "wobbokorvan";
        for (const char* command : {"replay", "shop"}) {
            // Capturing the command as a pointer is enough, since it points to a string literal
            // that lives as long as the program.
            DeepLinks::RegisterDeeplinkHandler(command, [this, command](const std::string& arg,
                                                                        const std::optional<DeepLinks::QueryArguments>& q) {
                calls.push_back({command, arg, q});
            });
        }
        engine::Log::SetSink([this](engine::Log::Level, std::string_view message) { log.emplace_back(message); });
    }
    void TearDown() override
    {
        // The sink captures this fixture and must not outlive it.
        engine::Log::SetSink(nullptr);
        DeepLinks::ResetForTesting();
        platform::android::app::Activity::current().setIntent({});
    }
    static void Open(const std::string& link)
    {
        platform::android::content::Intent intent(platform::android::content::Intent::ACTION_VIEW);
        intent.data = link;
        // Each call installs a new intent, and it must be in place before the resume that reads
        // it. Calling ResumeApplication alone presents the old intent again.
        platform::android::app::Activity::current().setIntent(std::move(intent));
        DeepLinks::ResumeApplication();
    }

    std::vector<Call> calls;
    std::vector<std::string> log;
};

TEST_F(DeepLinksTest, ReplayLinkRunsItsHandlerWithTheIdAndNoArguments)
{
    Open("wobbokorvan://replay/Ab3_x-9");
    DeepLinks::DoDeepPendingDeeplinks();
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].command, "replay");
    // The argument is the path without its leading slash.
    EXPECT_EQ(calls[0].argument, "Ab3_x-9");
    EXPECT_FALSE(calls[0].query.has_value());
}

TEST_F(DeepLinksTest, QueryArgumentsPairUpAtEqualsAmpersandAndSemicolon)
{
    using Q = DeepLinks::QueryArguments;
    // All three separators split alike and the pieces are then paired in order, so "a&1" reads as
    // a = 1. Escapes stay as written. "a=1&b" makes three pieces, and the odd one out voids the
    // whole result, not just its own pair.
    EXPECT_EQ(DeepLinks::GetQueryArguments("a=1&b=2"), (Q{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(DeepLinks::GetQueryArguments("a=1;b=2"), (Q{{"a", "1"}, {"b", "2"}}));
    EXPECT_EQ(DeepLinks::GetQueryArguments("a&1"), (Q{{"a", "1"}}));
    EXPECT_EQ(DeepLinks::GetQueryArguments("a=%20"), (Q{{"a", "%20"}}));
    EXPECT_FALSE(DeepLinks::GetQueryArguments("a=1&b").has_value());

    Open("wobbokorvan://shop/?x=1&y=2");
    DeepLinks::DoDeepPendingDeeplinks();
    ASSERT_EQ(calls.size(), 1u);
    // The path is a lone slash, which leaves an empty argument.
    EXPECT_EQ(calls[0].argument, "");
    EXPECT_EQ(calls[0].query, (Q{{"x", "1"}, {"y", "2"}}));
}

TEST_F(DeepLinksTest, TheSameIntentIsTakenOnceAndANewOneAgain)
{
    Open("wobbokorvan://replay/one");
    DeepLinks::DoDeepPendingDeeplinks();
    // Back from the background with the same (now stamped) intent.
    DeepLinks::ResumeApplication();
    DeepLinks::DoDeepPendingDeeplinks();
    // Called twice to show that a link is dropped once it has run.
    DeepLinks::DoDeepPendingDeeplinks();
    EXPECT_EQ(calls.size(), 1u);
    Open("wobbokorvan://replay/two");
    DeepLinks::DoDeepPendingDeeplinks();
    ASSERT_EQ(calls.size(), 2u);
    EXPECT_EQ(calls[1].argument, "two");
}

TEST_F(DeepLinksTest, HostileOrForeignLinksAreRefusedWithALogLineAndRunNothing)
{
    const char* links[] = {
        "file:///etc/passwd",                    // another scheme
        "javascript://replay/x",                 // another scheme, a known command
        "WOBBOKORVAN://replay/x",                // the scheme in another case
        "wobbokorvan://settings/x",              // a command the game lacks
        "wobbokorvan:replay/x",                  // no authority
        "wobbokorvan://",                        // no command
        "wobbokorvan://replay/a b",              // white space
        "wobbokorvan://replay/x\n;rm -rf /",     // a control character
        "wobbokorvan://re%70lay/x",              // an escaped host
        "wobbokorvan://replay/x?a=1&a=2",        // a key twice
        "wobbokorvan://user@replay/x",           // credentials in the host
    };
    for (const char* link : links) {
        // Emptied for each link so that exactly one line can be expected from each refusal.
        log.clear();
        EXPECT_FALSE(DeepLinks::Dispatch(link)) << link;
        ASSERT_EQ(log.size(), 1u) << link;
        EXPECT_NE(log[0].find("deep link: refused"), std::string::npos) << log[0];
    }
    // A link of over 5000 characters is refused for its length alone, as its letters are all
    // allowed.
    EXPECT_FALSE(DeepLinks::Dispatch(std::string("wobbokorvan://replay/") + std::string(5000, 'a')));
    EXPECT_TRUE(calls.empty());
    // An odd query is no named argument at all, and the link still runs.
    EXPECT_TRUE(DeepLinks::Dispatch("wobbokorvan://replay/x?a=1&b"));
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_FALSE(calls[0].query.has_value());
}

TEST_F(DeepLinksTest, HandlersKeepTheFirstRegistrationAndUnknownCommandsDoNothing)
{
    // The rejected handler calls FAIL, so the test would fail if it replaced the fixture's.
    EXPECT_FALSE(DeepLinks::RegisterDeeplinkHandler("replay", [](const std::string&, const auto&) { FAIL(); }));
    DeepLinks::ExecuteDeeplink("replay", "id", std::nullopt);
    DeepLinks::ExecuteDeeplink("missing", "id", std::nullopt);
    // The one recorded call is from "replay"; "missing" has no handler and passes silently.
    ASSERT_EQ(calls.size(), 1u);
    // Before the scheme is set nothing is dispatched.
    DeepLinks::deeplinkProtocol.reset();
    EXPECT_FALSE(DeepLinks::Dispatch("wobbokorvan://replay/x"));
    EXPECT_EQ(calls.size(), 1u);
}

} // namespace
