/*
 * Moves a fixed clock through season windows and checks what SeasonsBase::Update does to the
 * settings, the theme, the player data and the notifications. Nearly all of the state involved is
 * static, so SetUp installs it around a fresh temporary folder and TearDown takes it away again.
 * The usual order is StandAt, then Update, then the checks, with NewProgramRun in between to play
 * a restart. A settings key under the season's name is written when the start hook completes and
 * erased when the end hook completes, and that key is what survives a restart. The last tests pass
 * their own seasons or assets to Init.
 */
#include "course/Seasons.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/Persist.h"
#include "course/KorvanThemeInfo.h"
#include "course/ThemeInfoSet.h"
#include "engine/base/Clock.h"
#include "engine/io/Prefs.h"
#include "engine/io/Resources.h"

namespace fs = std::filesystem;
using namespace std::chrono;
using engine::Clock;
using engine::Prefs;
using korvan::GameData;
using korvan::Seasons;
using korvan::SeasonsBase;
using korvan::ThemeInfo;
using Season = korvan::SeasonsBase::Season;

namespace {

// Below 20, so the costumeCharacter lambda gives character 0 for it, and different from the
// costume 0 that a later check puts on.
constexpr int32_t XMAS_COSTUME = 19;

class SeasonsTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so the pattern must be a writable
        // string, which afterwards holds the real folder name.
        std::string pattern = (fs::temp_directory_path() / "korvan-seasons-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        // The root is set before the caches are reset, so that nothing cached under an earlier
        // root is used for this one.
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        korvan::Global::ResetCachesForTesting();
        // Both save paths must point into the temporary folder before NewProgramRun, because its
        // Prefs::Save writes to whatever file is current.
        Prefs::SetFilePath(folder / "prefs.json");
        GameData::SetSaveGamePath(folder);
        GameData::current.reset();
        // Only the Christmas costume is known here; -1 means that the id is not in the costume
        // set.
        GameData::services.costumeIndexOf = [](std::string_view id) {
            return id == GameData::CHRISTMAS_COSTUME ? XMAS_COSTUME : -1;
        };
        GameData::services.costumeCharacter = [](int32_t index) { return index < 20 ? 0 : 1; };
        // Both lambdas hold a pointer to this fixture, which is destroyed after each test, so
        // TearDown has to clear them.
        Seasons::addNotification = [this](const Seasons::Notification& note) { posted.push_back(note); };
        Seasons::removeNotification = [this](std::string_view id) { removed.emplace_back(id); };
        NewProgramRun();
    }

    void TearDown() override
    {
        // Writes still waiting must finish while the folder exists, so the flush comes before
        // everything else and well before remove_all.
        korvan::Persist::Flush();
        Seasons::addNotification = nullptr;
        Seasons::removeNotification = nullptr;
        GameData::services = {};
        GameData::purchaseServices = {};
        GameData::current.reset();
        ThemeInfoSetReset();
        // The fixed time and offset are static and would otherwise carry over into whichever test
        // runs next.
        Clock::SetFixedUtcNow(std::nullopt);
        Clock::SetFixedLocalOffset(std::nullopt);
        Prefs::SetFilePath(folder / "unused.json");
        // With an error_code, remove_all reports a failure there instead of throwing out of
        // TearDown.
        std::error_code ec;
        fs::remove_all(folder, ec);
    }

    static void ThemeInfoSetReset()
    {
        korvan::ThemeInfoSet::ClearInstance();
        ThemeInfo::ResetCurrent();
    }

    // A restart of the program: the settings file stays, the seasons and the
    // current theme start over.
    void NewProgramRun()
    {
        // Saving before reloading keeps the values set so far; after the reload, the run sees what
        // the file holds, as a real restart would.
        Prefs::Save();
        Prefs::Reload();
        ThemeInfoSetReset();
        Seasons::Init();
        // Cleared after Init, so the lists hold only what later Update calls post or remove.
        // References into posted end here too.
        posted.clear();
        removed.clear();
    }

    // Stands the clock at a local wall-clock time in a zone `offset` ahead of UTC.
    static void StandAt(local_seconds local, hours offset = hours(0))
    {
        // UTC is local time minus the offset. Midnight on 1 October in zone +10 becomes 14:00 UTC
        // on 30 September, and in zone -5 it becomes 05:00 UTC on 1 October. Setting both values
        // keeps the local wall-clock time the same in each zone.
        Clock::SetFixedLocalOffset(duration_cast<seconds>(offset));
        Clock::SetFixedUtcNow(engine::UtcDateTime(duration_cast<engine::Ticks>(local.time_since_epoch() - offset)));
    }

    static local_seconds Local(year_month_day day, seconds time = seconds(0))
    {
        return local_days(day) + time;
    }

    // A missing key, not a zero value, is what tells that a season has no completed start on
    // record.
    static bool HasKey(const char* name) { return Prefs::HasKey(name); }

    fs::path folder;
    std::vector<Seasons::Notification> posted;
    std::vector<std::string> removed;
};

TEST_F(SeasonsTest, CodedSeasonsAreStrictlyInsideTheirLocalWindowInAnyZone)
{
    struct Window {
        const char* name;
        year_month_day start;
        year_month_day end;
    };
    // Listed in the order of Seasons::seasons, since the names are compared index by index. A
    // window belongs to its own years and does not come round again annually.
    const Window windows[] = {
        {"Halloween", 2019y / October / 1, 2019y / November / 15},
        {"NewYear", 2017y / December / 12, 2018y / January / 15},
        {"Christmas", 2019y / December / 1, 2020y / January / 1},
        {"ChristmasGifts", 2018y / December / 24, 2018y / December / 28},
    };
    // Fatal on a mismatch, because the loop below indexes four elements.
    ASSERT_EQ(Seasons::seasons.size(), 4u);
    for (size_t i = 0; i < 4; ++i)
        EXPECT_EQ(Seasons::seasons[i]->name, windows[i].name);

    for (hours zone : {hours(10), hours(-5)}) {
        for (const Window& w : windows) {
            auto season = SeasonsBase::Get(w.name);
            ASSERT_NE(season, nullptr) << w.name;
            // Both bounds are outside the window. Halloween is off at 00:00:00 on 1 October, on
            // one second later, still on at 23:59:59 on 14 November and off at the following
            // midnight. The edges run forward in time, so the season starts and ends once per
            // zone.
            const struct {
                local_seconds at;
                bool inside;
            } edges[] = {
                {Local(w.start) - seconds(1), false},
                {Local(w.start), false},
                {Local(w.start) + seconds(1), true},
                {Local(w.end) - seconds(1), true},
                {Local(w.end), false},
            };
            for (const auto& edge : edges) {
                StandAt(edge.at, zone);
                EXPECT_EQ(season->shouldActivate(), edge.inside)
                    << w.name << " at " << edge.at.time_since_epoch().count() << " in zone " << zone.count();
                // shouldActivate asks the clock directly, while active changes only through
                // Update. Christmas counts as active here even though no player data is loaded and
                // its start hook is still waiting.
                SeasonsBase::Update();
                EXPECT_EQ(season->active, edge.inside) << w.name;
            }
        }
    }

    // One instant, two zones: already Halloween in Sydney, not yet in New York.
    const auto instant = sys_days{2019y / September / 30} + hours(15);
    Clock::SetFixedUtcNow(engine::UtcDateTime(duration_cast<engine::Ticks>(instant.time_since_epoch())));
    // 15:00 UTC on 30 September is 01:00 on 1 October at +10, but 10:00 on 30 September at -5.
    Clock::SetFixedLocalOffset(seconds(hours(10)));
    EXPECT_TRUE(Seasons::Halloween->shouldActivate());
    Clock::SetFixedLocalOffset(seconds(hours(-5)));
    EXPECT_FALSE(Seasons::Halloween->shouldActivate());
}

TEST_F(SeasonsTest, HalloweenStartsAndEndsOnceOverProgramRuns)
{
    StandAt(Local(2019y / October / 20, hours(9)));
    SeasonsBase::Update();
    EXPECT_EQ(ThemeInfo::currentIndex(), korvan::KorvanThemeInfo::Zombies);
    EXPECT_EQ(ThemeInfo::GetThemePreference(), 2);
    EXPECT_EQ(Prefs::GetInt("Halloween"), 1);

    // A later run inside the window: the key exists, so the player's own
    // choice is left alone.
    ThemeInfo::SetThemePreference(0);
    // The restart makes the seasons inactive again, so the next Update sees a change to active.
    // Only the saved key keeps the start hook from running again and overriding preference 0.
    NewProgramRun();
    StandAt(Local(2019y / October / 25));
    SeasonsBase::Update();
    EXPECT_TRUE(Seasons::Halloween->active);
    EXPECT_EQ(ThemeInfo::GetThemePreference(), 0);
    EXPECT_EQ(ThemeInfo::currentIndex(), 0);

    // First run after the window, the player having kept the Zombies theme:
    // back to LA and the key goes.
    ThemeInfo::SetThemePreference(2);
    NewProgramRun();
    // The season was never active in this run. The key left by the earlier run is enough to call
    // the end hook once the window has passed.
    StandAt(Local(2019y / November / 16));
    SeasonsBase::Update();
    EXPECT_EQ(ThemeInfo::GetThemePreference(), 1);
    EXPECT_EQ(ThemeInfo::currentIndex(), 1);
    EXPECT_FALSE(HasKey("Halloween"));

    // The end hook ran: later runs change nothing.
    ThemeInfo::SetThemePreference(2);
    // Preference 2 would be turned into 1 by another end hook, so its staying at 2 shows that the
    // erased key prevents one.
    NewProgramRun();
    StandAt(Local(2019y / November / 20));
    SeasonsBase::Update();
    EXPECT_EQ(ThemeInfo::GetThemePreference(), 2);

    // A clock set back into the window starts the season again.
    StandAt(Local(2019y / October / 10));
    ThemeInfo::SetThemePreference(0);
    SeasonsBase::Update();
    EXPECT_EQ(ThemeInfo::GetThemePreference(), 2);
    EXPECT_EQ(Prefs::GetInt("Halloween"), 1);
}

TEST_F(SeasonsTest, HalloweenEndKeepsAThemeThePlayerChoseMeanwhile)
{
    StandAt(Local(2019y / October / 20));
    SeasonsBase::Update();
    ThemeInfo::SetThemePreference(0);
    NewProgramRun();
    // This midnight is also the start bound of Christmas, which is exclusive, so only the end of
    // Halloween takes place here.
    StandAt(Local(2019y / December / 1));
    SeasonsBase::Update();
    EXPECT_EQ(ThemeInfo::GetThemePreference(), 0);
    EXPECT_FALSE(HasKey("Halloween"));
}

TEST_F(SeasonsTest, ChristmasWaitsForThePlayerDataThenGivesTheCostume)
{
    StandAt(Local(2019y / December / 2));
    SeasonsBase::Update();
    EXPECT_EQ(ThemeInfo::currentIndex(), korvan::KorvanThemeInfo::NewYork);
    // The theme changes at once, but the costume needs player data, so the hook holds back its
    // completion and the key is not yet written.
    EXPECT_TRUE(Seasons::Christmas->activating);
    EXPECT_FALSE(HasKey("Christmas")) << "the start hook has not completed";
    SeasonsBase::Update();
    EXPECT_TRUE(Seasons::Christmas->activating) << "a further pass neither restarts nor completes it";

    ASSERT_FALSE(GameData::Load()); // a new save: the loaded event fires
    EXPECT_FALSE(Seasons::Christmas->activating);
    EXPECT_EQ(Prefs::GetInt("Christmas"), 1);
    EXPECT_TRUE(GameData::GetCostumeAvailable(XMAS_COSTUME));
    // Costume 19 belongs to character 0, so that character is selected and all four of its parts
    // wear the costume.
    EXPECT_EQ(GameData::GetCharacter(), 0);
    for (int part = 0; part < 4; ++part)
        EXPECT_EQ(GameData::GetCostumeForPart(0, part), XMAS_COSTUME);
    korvan::Persist::Flush();
    EXPECT_TRUE(fs::exists(folder / "savegame.dat"));

    // Loading again later does not run the hook a second time.
    GameData::SetCostume(0);
    GameData::Save();
    korvan::Persist::Flush();
    GameData::Load();
    EXPECT_EQ(GameData::GetCostumeForPart(0, 0), 0);
}

TEST_F(SeasonsTest, AStartThatNeverCompletesLeavesNoEndHook)
{
    StandAt(Local(2019y / December / 20));
    SeasonsBase::Update();
    ASSERT_TRUE(Seasons::Christmas->activating);
    ThemeInfo::SetThemePreference(3);
    // Past the end of the window with the start still pending. No key was written, so there is
    // nothing for an end hook to undo.
    StandAt(Local(2020y / January / 2));
    SeasonsBase::Update();
    EXPECT_FALSE(Seasons::Christmas->active);
    EXPECT_FALSE(Seasons::Christmas->deactivating);
    EXPECT_EQ(ThemeInfo::GetThemePreference(), 3) << "no end hook without a completed start";
}

TEST_F(SeasonsTest, ChristmasWithoutTheCostumeInTheSetKeepsTheSelection)
{
    GameData::services.costumeIndexOf = [](std::string_view) { return -1; };
    // Loaded before the season starts, so the start hook need not wait and completes within the
    // one Update. Character 1 is chosen so that a switch to character 0 would show.
    GameData::Load();
    GameData::SetCharacter(1);
    StandAt(Local(2019y / December / 2));
    SeasonsBase::Update();
    // The start counts as completed even though there was no costume to give.
    EXPECT_EQ(Prefs::GetInt("Christmas"), 1);
    EXPECT_EQ(GameData::GetCharacter(), 1);
    EXPECT_EQ(GameData::GetCostumeForPart(0, 0), GameData::DEFAULT_COSTUME_ZUDA);
}

TEST_F(SeasonsTest, NotificationsFollowEveryChangeWithinARun)
{
    StandAt(Local(2017y / December / 20));
    SeasonsBase::Update();
    ASSERT_EQ(posted.size(), 1u);
    // Refers into posted, so it must not be used after NewProgramRun empties that vector.
    const auto& note = posted[0];
    EXPECT_EQ(note.id, "NewYear");
    EXPECT_EQ(note.title, "t9n:msg.newyears.title");
    EXPECT_EQ(note.sub, "t9n:notification.expand");
    EXPECT_EQ(note.iconUrl, "res:Common/NotificationIcons/Zindle");
    EXPECT_EQ(note.popupIconUrl, note.iconUrl);
    EXPECT_EQ(note.iconColor, engine::Color32(64, 64, 64, 255));
    EXPECT_EQ(note.popupBody, "t9n:msg.newyears");
    EXPECT_EQ(note.popupButton, "t9n:popup.okay");
    EXPECT_TRUE(note.iconSdf);
    EXPECT_FALSE(note.persist);
    SeasonsBase::Update();
    EXPECT_EQ(posted.size(), 1u) << "set-up runs on a change only";

    // Each program run inside the window sets it up again.
    NewProgramRun();
    SeasonsBase::Update();
    EXPECT_EQ(posted.size(), 1u);
    StandAt(Local(2018y / January / 16));
    SeasonsBase::Update();
    EXPECT_EQ(removed, std::vector<std::string>{"NewYear"});

    StandAt(Local(2018y / December / 25));
    SeasonsBase::Update();
    // The list was not cleared since the second run began: entry 0 is its NewYear post and entry 1
    // is the gift post.
    ASSERT_EQ(posted.size(), 2u);
    EXPECT_EQ(posted[1].id, "xmasGifts2017");
    EXPECT_EQ(posted[1].popupIconColor, engine::Color32(255, 102, 94, 255));
}

TEST_F(SeasonsTest, PresentSeasonIdentifierComesFromTheNameAlone)
{
    // The first 8 bytes of MD5("ChristmasGifts"), little-endian.
    EXPECT_EQ(SeasonsBase::IdentifierOf("ChristmasGifts"), -3661128188646896860);
    EXPECT_EQ(SeasonsBase::IdentifierOf("Halloween"), 5375517442871398881);
    // The eighth digest byte is the most significant and the result is signed, so identifiers can
    // be negative. Collecting a present stores this number in the player data, so renaming a
    // season would give it a different identity there.
    EXPECT_EQ(Seasons::ChristmasGifts->identifier, -3661128188646896860);

    StandAt(Local(2018y / December / 23));
    SeasonsBase::Update();
    EXPECT_FALSE(SeasonsBase::usingPresents());
    // Zero stands for no active season with presents.
    EXPECT_EQ(SeasonsBase::getPresentsSeasonIdentifier(), 0);
    StandAt(Local(2018y / December / 25));
    SeasonsBase::Update();
    EXPECT_TRUE(SeasonsBase::usingPresents());
    EXPECT_TRUE(SeasonsBase::isSeasonActive());
    EXPECT_EQ(SeasonsBase::getPresentsSeasonIdentifier(), -3661128188646896860);

    // The player data asks the seasons once they are set up.
    GameData::Load();
    EXPECT_TRUE(GameData::EligibleForPresentForSeason());
    GameData::SetPresentForSeasonCollected();
    EXPECT_EQ(GameData::current->presentsForSeasonIdentifier, -3661128188646896860);
}

TEST_F(SeasonsTest, EndsComeBeforeStartsAndNamesAreUnique)
{
    std::vector<std::string> journal;
    // Each hook copies the name, because the parameter is gone once make returns, but shares the
    // one journal by reference. The start and end hooks call done at once, so they complete within
    // the Update that calls them.
    auto make = [&](std::string name, year_month_day from, year_month_day to) {
        return std::make_shared<Season>(
            name, engine::LocalDateTime(local_days(from)), engine::LocalDateTime(local_days(to)), false,
            [&journal, name](SeasonsBase::Completion done) {
                journal.push_back("start " + name);
                done();
            },
            [&journal, name](SeasonsBase::Completion done) {
                journal.push_back("end " + name);
                done();
            },
            [&journal, name] { journal.push_back("setup " + name); },
            [&journal, name] { journal.push_back("teardown " + name); });
    };
    auto first = make("First", 2030y / January / 1, 2030y / February / 1);
    auto second = make("Second", 2030y / February / 1, 2030y / March / 1);
    auto twin = make("First", 2031y / January / 1, 2031y / February / 1);
    int saves = 0;
    // Second is listed ahead of First on purpose. In February a single pass in list order would
    // start Second before ending First, whereas the journal must show every end before any start.
    // Of the two seasons named First, the earlier in the list stays.
    SeasonsBase::Init({second, first, twin}, [&saves] { return ++saves > 0; });
    EXPECT_EQ(SeasonsBase::seasons.size(), 2u) << "a repeated name is left out";
    EXPECT_EQ(SeasonsBase::Get("First"), first);
    EXPECT_EQ(SeasonsBase::Get("Nothing"), nullptr);

    StandAt(Local(2030y / January / 15));
    SeasonsBase::Update();
    StandAt(Local(2030y / February / 15));
    SeasonsBase::SaveGame();
    SeasonsBase::Update();
    // One SaveGame request leads to one save, and a further Update does not repeat it.
    EXPECT_EQ(saves, 1);
    SeasonsBase::Update();
    EXPECT_EQ(saves, 1);
    const std::vector<std::string> expected = {"setup First", "start First", "end First", "teardown First",
                                               "setup Second", "start Second"};
    EXPECT_EQ(journal, expected);
}

TEST_F(SeasonsTest, PendingEndHookIsNotCalledTwice)
{
    SeasonsBase::Completion pending;
    int ends = 0;
    auto season = std::make_shared<Season>(
        "Slow", engine::LocalDateTime(local_days(2030y / January / 1)),
        engine::LocalDateTime(local_days(2030y / February / 1)), false,
        [](SeasonsBase::Completion done) { done(); },
        [&](SeasonsBase::Completion done) {
            ++ends;
            // Keeping the completion instead of calling it leaves the end hook unfinished across
            // several updates.
            pending = std::move(done);
        },
        nullptr, nullptr);
    SeasonsBase::Init({season}, nullptr);
    StandAt(Local(2030y / January / 10));
    SeasonsBase::Update();
    StandAt(Local(2030y / February / 10));
    SeasonsBase::Update();
    SeasonsBase::Update();
    EXPECT_EQ(ends, 1);
    EXPECT_TRUE(season->deactivating);
    // The key stays until the completion is called, so an end hook that was cut short by a restart
    // can still be found and run.
    EXPECT_TRUE(HasKey("Slow"));
    pending();
    EXPECT_FALSE(season->deactivating);
    EXPECT_FALSE(HasKey("Slow"));
}

TEST_F(SeasonsTest, SeasonAssetsThatBuildNoSeasonAddNone)
{
    const fs::path content = folder / "content";
    fs::create_directories(content / "Korvan" / "Seasons");
    // Each temporary stream closes at the end of its statement, so the files are complete before
    // Init reads them.
    std::ofstream(content / "ResourceRoot.txt") << "Korvan";
    std::ofstream(content / "Korvan" / "Seasons" / "Base.json") << R"({"type": "SeasonsObjectBase"})";
    std::ofstream(content / "Korvan" / "Seasons" / "Odd.json") << R"({"type": "Fireworks"})";
    engine::Resources::SetContentRoot(content);
    korvan::Global::ResetCachesForTesting();
    Seasons::Init();
    // One of the two assets counts as loaded, yet the list keeps just the four coded seasons.
    EXPECT_EQ(SeasonsBase::loadedSeasons.size(), 1u);
    EXPECT_EQ(SeasonsBase::seasons.size(), 4u);
    // TearDown deletes this content folder but does not reset the root, so the root is put back
    // here.
    engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
    korvan::Global::ResetCachesForTesting();
}

} // namespace
