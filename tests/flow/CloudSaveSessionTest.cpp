// The player data's copy in the saved games as a player meets it: fetched
// after the start-up's sign-in, a newer intact copy taken in place of the
// local save, anything damaged, oversized or older leaving the local save as
// it was, and the local saves written back at most once per interval.
#include <gtest/gtest.h>

#include "GameProcessFixture.h"

#include <chrono>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/Persist.h"
#include "core/SessionTally.h"
#include "engine/base/Clock.h"
#include "engine/base/Time.h"
#include "flow/PlayerCloudSave.h"
#include "online/GameServicesManager.h"
#include "online/ZindleCloudSave.h"
#include "platform/SavedGamesPlatform.h"

namespace korvan {
namespace {

using Saved = platform::SavedGamesPlatform;
using std::chrono::hours;

class CloudSaveSessionTest : public GameProcessFixture {
protected:
    void TearDown() override { EndSession(); }

    // A copy from another device, placed in the storage so that it wins
    // its conflict with the stored one.
    static void PlaceCloudCopy(const std::vector<uint8_t>& file)
    {
        static double played = 1.0e12;
        played += 1.0;
        ASSERT_EQ(Saved::AddConflictingCopy(PlayerCloudSave::FILE_NAME, played, "other device", file),
                  Saved::Status::Success);
    }
    // The player data as another device saved it, `offset` from now.
    static std::vector<uint8_t> OtherDevice(int32_t coins, engine::Ticks offset)
    {
        GameData other = *GameData::current;
        other.coinsCollectedTotal = coins;
        other.runCount += 40;
        return PlayerCloudSave::Pack(other, engine::Clock::UtcNow() + offset);
    }
    bool AwaitFetch(long fetchedBefore)
    {
        return StepUntil([&] { return SessionTally::Count("cloud-save.fetched") > fetchedBefore; }, 300, false);
    }
    // The player data as the local save file holds it.
    static GameData OnDisk()
    {
        Persist::Flush();
        GameData disk;
        const auto base = GameData::GetSaveGamePath() / "savegame";
        EXPECT_TRUE(Persist::LoadDataFromPath(base.string() + ".dat",
                                              [&](std::istream& in) { return disk.LoadData(in); }, true));
        return disk;
    }
    // The player data record of the stored cloud file.
    static std::optional<PlayerCloudSave::Unpacked> StoredCloudFile()
    {
        std::optional<PlayerCloudSave::Unpacked> found;
        Saved::OpenWithAutomaticConflictResolution(
            PlayerCloudSave::FILE_NAME, Saved::Source::ReadCacheOrNetwork, Saved::ConflictPolicy::LongestPlaytime,
            [&](Saved::Status status, const Saved::Metadata& file) {
                if (status != Saved::Status::Success)
                    return;
                Saved::ReadBinaryData(file, [&](Saved::Status, std::vector<uint8_t> data) {
                    found = PlayerCloudSave::Unpack(data, nullptr);
                });
            });
        return found;
    }
};

TEST_F(CloudSaveSessionTest, SigningInTakesANewerIntactCopyAndNothingDamagedOrOlder)
{
    // A new player on this device whose other device saved an hour ago.
    PlaceCloudCopy(OtherDevice(4242, -hours(1)));
    StartSession(7);
    ASSERT_TRUE(AwaitFetch(0)) << "the start-up's silent sign-in fetches the player's file";
    EXPECT_TRUE(ZindleCloudSave::active);
    EXPECT_EQ(PlayerCloudSave::lastOutcome(), PlayerCloudSave::Outcome::Taken);
    EXPECT_EQ(GameData::current->coinsCollectedTotal, 4242);
    EXPECT_EQ(OnDisk(), *GameData::current) << "the taken copy is the local save now";
    EXPECT_FALSE(PlayerCloudSave::WritePending()) << "nothing to send back";

    const std::vector<uint8_t> newer = OtherDevice(7777, hours(2));
    auto flipped = newer;
    flipped.back() ^= 0x40;
    auto cut = newer;
    cut.resize(cut.size() / 2);
    auto longer = newer;
    longer.resize(PlayerCloudSave::MAX_FILE_BYTES + 1, 0);
    // An intact file around a record that is no player data.
    const std::vector<uint8_t> junk = {1, 2, 3, 4, 5, 6, 7, 8};
    const auto notARecord = PlayerCloudSave::PackRecord(junk, engine::Clock::UtcNow() + hours(3));
    ASSERT_TRUE(PlayerCloudSave::Unpack(notARecord, nullptr)) << "the file itself is whole";
    struct Case {
        const char* what;
        std::vector<uint8_t> file;
        PlayerCloudSave::Outcome outcome;
    };
    const std::vector<Case> cases = {
        {"an older copy", OtherDevice(1111, -hours(30)), PlayerCloudSave::Outcome::KeptLocal},
        {"a damaged byte", flipped, PlayerCloudSave::Outcome::Refused},
        {"cut short", cut, PlayerCloudSave::Outcome::Refused},
        {"oversized", longer, PlayerCloudSave::Outcome::Refused},
        {"not a save at all", {'{', '"', 'c', 'o', 'i', 'n', 's', '"', ':', '9', '}'}, PlayerCloudSave::Outcome::Refused},
        {"no player data inside", notARecord, PlayerCloudSave::Outcome::Refused},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const GameData before = *GameData::current;
        PlaceCloudCopy(c.file);
        const long fetched = SessionTally::Count("cloud-save.fetched");
        GameServicesManager::SignIn();
        ASSERT_TRUE(AwaitFetch(fetched));
        EXPECT_EQ(PlayerCloudSave::lastOutcome(), c.outcome);
        EXPECT_EQ(*GameData::current, before) << "the local save is left as it was";
        EXPECT_EQ(OnDisk(), before);
    }
    EXPECT_GE(SessionTally::Count("cloud-save.refused"), 5);
    // The refused copy is replaced by the local save once the interval allows.
    ASSERT_TRUE(StepUntil([] { return !PlayerCloudSave::WritePending(); },
                          static_cast<int>(PlayerCloudSave::MIN_WRITE_INTERVAL * 60) + 60, false));
    const auto stored = StoredCloudFile();
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->record, GameData::current->SaveData());
}

TEST_F(CloudSaveSessionTest, SavesAreWrittenBackAtMostOncePerInterval)
{
    StartSession(7);
    ASSERT_TRUE(AwaitFetch(0));
    const int interval = static_cast<int>(PlayerCloudSave::MIN_WRITE_INTERVAL * 60) + 60;
    // A save goes as soon as the interval since the last one allows.
    GameData::Save();
    const long w0 = SessionTally::Count("cloud-save.written");
    ASSERT_TRUE(StepUntil([&] { return SessionTally::Count("cloud-save.written") == w0 + 1; }, interval, false));
    const double firstAt = engine::Time::UnscaledTimeAsDouble();

    // Saves within the interval wait; the last of them is what goes.
    for (int32_t i = 1; i <= 5; ++i) {
        GameData::current->coinsCollectedTotal = 100 * i;
        GameData::Save();
        StepUntil([] { return false; }, 20, false);
    }
    EXPECT_EQ(SessionTally::Count("cloud-save.written"), w0 + 1);
    EXPECT_TRUE(PlayerCloudSave::WritePending());
    ASSERT_TRUE(StepUntil([&] { return SessionTally::Count("cloud-save.written") == w0 + 2; }, interval, false));
    EXPECT_GE(engine::Time::UnscaledTimeAsDouble() - firstAt, PlayerCloudSave::MIN_WRITE_INTERVAL - 0.05);
    const auto stored = StoredCloudFile();
    ASSERT_TRUE(stored);
    GameData cloud;
    ASSERT_TRUE(cloud.LoadData(std::span<const uint8_t>(stored->record)));
    EXPECT_EQ(cloud.coinsCollectedTotal, 500);
    EXPECT_FALSE(PlayerCloudSave::WritePending());

    // Nothing new, nothing sent; a save on the way out goes at once.
    StepUntil([] { return false; }, 120, false);
    EXPECT_EQ(SessionTally::Count("cloud-save.written"), w0 + 2);
    GameData::current->coinsCollectedTotal = 600;
    GameData::Save();
    PlayerCloudSave::FlushPending();
    EXPECT_EQ(SessionTally::Count("cloud-save.written"), w0 + 3);

    // Signed out, a save waits for the next sign-in, whose fetch finds the
    // local save newer and settles it.
    ZindleCloudSave::bSignInNag = false; // no reminder to sign in again
    GameServicesManager::SignOut();
    StepUntil([] { return false; }, 2, false);
    GameData::current->coinsCollectedTotal = 700;
    GameData::Save();
    PlayerCloudSave::FlushPending();
    EXPECT_EQ(SessionTally::Count("cloud-save.written"), w0 + 3);
    EXPECT_TRUE(PlayerCloudSave::WritePending());
    const long fetched = SessionTally::Count("cloud-save.fetched");
    GameServicesManager::SignIn();
    ASSERT_TRUE(AwaitFetch(fetched));
    EXPECT_EQ(PlayerCloudSave::lastOutcome(), PlayerCloudSave::Outcome::KeptLocal);
    PlayerCloudSave::FlushPending();
    EXPECT_EQ(SessionTally::Count("cloud-save.written"), w0 + 4);
    const auto settled = StoredCloudFile();
    ASSERT_TRUE(settled);
    ASSERT_TRUE(cloud.LoadData(std::span<const uint8_t>(settled->record)));
    EXPECT_EQ(cloud.coinsCollectedTotal, 700);
}

} // namespace
} // namespace korvan
