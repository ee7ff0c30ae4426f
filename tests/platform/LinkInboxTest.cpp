/*
 * Links pass between processes as small files in an inbox folder: Send writes one, Take picks the
 * newest and empties the inbox of link files. The tests go through that path first, then plant
 * files behind Send's back to see what Take refuses and counts. Each test works under its own
 * temporary folder, so the inbox does not exist until Send or Drop creates it.
 */
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>

#include "platform/LinkInbox.h"

namespace platform {
namespace {

namespace fs = std::filesystem;

// Gives each test an empty folder to hold the inbox, named after the process and the test so that
// runs side by side do not share files.
class LinkInboxTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        folder = fs::temp_directory_path() / ("korvan_links_" + std::to_string(::getpid()) + "_" +
                                              ::testing::UnitTest::GetInstance()->current_test_info()->name());
        fs::remove_all(folder);
        fs::create_directories(folder);
    }
    void TearDown() override { fs::remove_all(folder); }
    // Writes straight into the inbox without Send's checks, so that Take alone has to judge the
    // name and the bytes.
    void Drop(const std::string& name, const std::string& bytes)
    {
        fs::create_directories(folder / LinkInbox::FOLDER);
        std::ofstream(folder / LinkInbox::FOLDER / name, std::ios::binary) << bytes;
    }
    // Counts the files that carry the link suffix, each comparison adding 0 or 1. The inbox must
    // exist, because iterating a missing folder throws.
    size_t Left() const
    {
        size_t n = 0;
        for (const auto& e : fs::directory_iterator(folder / LinkInbox::FOLDER))
            n += e.path().extension() == LinkInbox::SUFFIX;
        return n;
    }
    fs::path folder;
};

TEST_F(LinkInboxTest, TheNewestHandedLinkIsTakenOnceAndTheFolderIsPrivate)
{
    EXPECT_FALSE(LinkInbox::Take(folder)) << "no inbox yet";
    ASSERT_TRUE(LinkInbox::Send(folder, "wobbokorvan://replay/first"));
    ASSERT_TRUE(LinkInbox::Send(folder, "wobbokorvan://replay/second"));
    struct stat st {};
    ASSERT_EQ(::stat((folder / LinkInbox::FOLDER).c_str(), &st), 0);
    // The mask strips the file type bits from the mode; what remains must give access to the owner
    // alone.
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    // Starts at -1 so that the 0 expected below proves Take wrote the count.
    int refused = -1;
    EXPECT_EQ(LinkInbox::Take(folder, &refused), "wobbokorvan://replay/second");
    EXPECT_EQ(refused, 0);
    EXPECT_EQ(Left(), 0u) << "both files were taken";
    EXPECT_FALSE(LinkInbox::Take(folder)) << "nothing twice";
}

TEST_F(LinkInboxTest, LinksThatAreNotPlainShortTextAreNotCarriedNorTaken)
{
    std::string error;
    // In order: empty, a space, a line break that would smuggle in a second line, and one byte
    // over the length limit.
    for (const std::string& bad : {std::string(), std::string("wobbokorvan://replay/a b"),
                                   std::string("wobbokorvan://replay/a\nfile:///etc/passwd"),
                                   std::string(LinkInbox::MAX_LINK_LENGTH + 1, 'a')}) {
        EXPECT_FALSE(LinkInbox::Send(folder, bad, &error)) << bad.substr(0, 40);
        EXPECT_FALSE(error.empty());
    }
    // Files dropped by other means: too long, control characters, a link to
    // another file, a folder, one left long ago. None is read as a link.
    Drop("1.link", std::string(LinkInbox::MAX_LINK_LENGTH + 10, 'x'));
    Drop("2.link", std::string("wobbokorvan://replay/a\x01"));
    fs::create_symlink("/etc/hostname", folder / LinkInbox::FOLDER / "3.link");
    fs::create_directory(folder / LinkInbox::FOLDER / "4.link");
    Drop("5.link", "wobbokorvan://replay/stale");
    const auto old = std::filesystem::file_time_type::clock::now() - std::chrono::seconds(LinkInbox::MAX_AGE_SECONDS + 60);
    // Backdated to 60 seconds beyond the age limit; its text is a well-formed link, so only its
    // age can rule it out.
    fs::last_write_time(folder / LinkInbox::FOLDER / "5.link", old);
    Drop("0.link", "wobbokorvan://replay/good");
    Drop("notes.txt", "ignored");
    int refused = 0;
    EXPECT_EQ(LinkInbox::Take(folder, &refused), "wobbokorvan://replay/good") << "the one good file";
    // The five are 1.link to 5.link. The text file lacks the suffix, so it is neither counted nor
    // removed.
    EXPECT_EQ(refused, 5);
    EXPECT_TRUE(fs::exists(folder / LinkInbox::FOLDER / "notes.txt")) << "other files are left alone";

    // An inbox that is a link to another folder is not read.
    fs::remove_all(folder / LinkInbox::FOLDER);
    fs::create_directories(folder / "elsewhere");
    std::ofstream(folder / "elsewhere" / "9.link") << "wobbokorvan://replay/x";
    // The inbox name now leads to a folder holding a fresh, well-formed link, so a Take that
    // followed the symlink would return it. Send must refuse the same inbox too.
    fs::create_directory_symlink(folder / "elsewhere", folder / LinkInbox::FOLDER);
    EXPECT_FALSE(LinkInbox::Take(folder));
    EXPECT_TRUE(fs::exists(folder / "elsewhere" / "9.link"));
    EXPECT_FALSE(LinkInbox::Send(folder, "wobbokorvan://replay/y", &error));
}

} // namespace
} // namespace platform
