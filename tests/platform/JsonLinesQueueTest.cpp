// The outbox of the desktop service stand-ins: bounded, sent as JSON lines,
// kept when the file cannot be written.
#include "platform/JsonLinesQueue.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "engine/io/AppFolders.h"

namespace {

namespace fs = std::filesystem;
using platform::JsonLinesQueue;

std::vector<std::string> Lines(const fs::path& file)
{
    std::ifstream in(file);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        lines.push_back(line);
    return lines;
}

TEST(JsonLinesQueue, AFullQueueDropsItsOldestAndSendingAppendsLines)
{
    // With room for three, five pushes leave 3, 4 and 5 in the queue and count two as dropped.
    JsonLinesQueue q("queue-test.jsonl", 3);
    // Sending appends, so a file left by an earlier run would upset the line count below.
    fs::remove(q.path());
    for (int i = 1; i <= 5; ++i)
        q.Push({{"n", i}});
    ASSERT_EQ(q.records().size(), 3u);
    EXPECT_EQ(q.dropped(), 2u);
    EXPECT_EQ(q.records().front()["n"], 3);
    EXPECT_LT(q.records()[0]["seq"], q.records()[1]["seq"]);

    ASSERT_TRUE(q.Send());
    EXPECT_TRUE(q.records().empty());
    q.Push({{"n", "six"}});
    ASSERT_TRUE(q.Send());
    const auto lines = Lines(q.path());
    // Three lines from the first send and one from the second: a later send adds to the file and
    // does not replace it.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(nlohmann::json::parse(lines[0])["n"], 3);
    EXPECT_EQ(nlohmann::json::parse(lines[3])["n"], "six");
    EXPECT_EQ(q.sent(), 4u);
}

TEST(JsonLinesQueue, SendsByItselfAtItsBatchSizeAndKeepsWhatCannotBeWritten)
{
    // The third argument is the batch size: the second push empties the queue into the file with
    // no call to Send.
    JsonLinesQueue batched("batch-test.jsonl", 10, 2);
    fs::remove(batched.path());
    batched.Push({{"n", 1}});
    EXPECT_EQ(batched.records().size(), 1u);
    batched.Push({{"n", 2}});
    EXPECT_TRUE(batched.records().empty());
    EXPECT_EQ(Lines(batched.path()).size(), 2u);

    // The services folder is blocked by a file: nothing is lost.
    const fs::path services = engine::AppFolders::Data() / "services";
    // A plain file cannot be created where a folder stands, so the folder goes first.
    fs::remove_all(services);
    std::ofstream(services) << "not a folder";
    JsonLinesQueue blocked("blocked.jsonl");
    blocked.Push({{"n", 1}});
    EXPECT_FALSE(blocked.Send());
    // The failed send keeps its record queued, which is why the second Send, after the blocking
    // file is removed, has one line to write.
    EXPECT_EQ(blocked.records().size(), 1u);
    fs::remove(services);
    EXPECT_TRUE(blocked.Send());
    EXPECT_EQ(Lines(blocked.path()).size(), 1u);
}

} // namespace
