// What the log writes: bytes of damaged files escaped, and a message said
// again (once a frame) counted and summarised rather than repeated.
#include <gtest/gtest.h>

#include "engine/base/Log.h"

namespace {

using engine::Log;

TEST(LogTest, RawBytesAreEscapedBeforeTheyAreShown)
{
    EXPECT_EQ(Log::Printable("plain text, caf\xC3\xA9\n"), "plain text, caf\xC3\xA9\n");
    EXPECT_EQ(Log::Printable(std::string("a\x01" "b\x1B[2J\xFF\xC3", 9)), "a\\x01b\\x1b[2J\\xff\\xc3");
    EXPECT_EQ(Log::Printable(std::string(10, 'x'), 4), "xxxx...");

    std::vector<std::string> seen;
    Log::SetSink([&seen](Log::Level, std::string_view m) { seen.emplace_back(m); });
    Log::Error("bad JSON near \"\x02\x7F\"");
    Log::SetSink(nullptr);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0], "bad JSON near \"\\x02\\x7f\"");
}

TEST(LogTest, RepeatedMessagesAreWrittenOnceThenCounted)
{
    Log::SummariseRepeats(); // nothing left from before
    testing::internal::CaptureStderr();
    for (int frame = 0; frame < 480; ++frame) {
        Log::Error("theme set \"Korvan/ThemeSet\": bad JSON");
        if (frame % 100 == 0)
            Log::Warning("another message");
    }
    EXPECT_EQ(Log::SummariseRepeats(), 479u + 4u);
    const std::string out = testing::internal::GetCapturedStderr();
    auto count = [&out](const std::string& what) {
        size_t n = 0;
        for (size_t at = out.find(what); at != std::string::npos; at = out.find(what, at + 1))
            ++n;
        return n;
    };
    EXPECT_EQ(count("theme set"), 2u) << out; // the message, then its summary
    EXPECT_EQ(count("said 479 more times: theme set"), 1u) << out;
    EXPECT_EQ(count("said 4 more times: another message"), 1u) << out;
    EXPECT_EQ(Log::SummariseRepeats(), 0u);
}

} // namespace
