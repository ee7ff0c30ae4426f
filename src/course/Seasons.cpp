/*
 * Defines four seasonal events and what happens when each starts, ends, is set up and is torn
 * down. The Make functions bind a date span to four handlers, and Init passes the resulting list
 * to SeasonsBase. Start and end handlers may change the theme or costume and call done when
 * finished, which for Christmas means after the player data has loaded. Setup and teardown
 * handlers post and remove a notification through two hooks, or do nothing.
 */
#include "course/Seasons.h"

#include <chrono>

#include "core/GameData.h"
#include "course/KorvanThemeInfo.h"

namespace korvan {

std::function<void(const Seasons::Notification&)> Seasons::addNotification;
std::function<void(std::string_view)> Seasons::removeNotification;

namespace {

using namespace std::chrono;

// local_days carries no time zone, so the result is midnight by the wall clock rather than one
// instant worldwide.
engine::LocalDateTime Midnight(year_month_day date)
{
    return engine::LocalDateTime(local_days(date));
}

// Halloween changes just the theme: its setup and teardown are DoNothing, so it posts no
// notification.
std::shared_ptr<SeasonsBase::Season> MakeHalloween()
{
    return std::make_shared<SeasonsBase::Season>(
        "Halloween", Midnight(2019y / October / 1), Midnight(2019y / November / 15), false, &Seasons::StartHalloween,
        &Seasons::EndHalloween, &Seasons::DoNothing, &Seasons::DoNothing);
}

std::shared_ptr<SeasonsBase::Season> MakeNewYear()
{
    return std::make_shared<SeasonsBase::Season>(
        "NewYear", Midnight(2017y / December / 12), Midnight(2018y / January / 15), false, &Seasons::StartNewYear,
        &Seasons::EndNewYear, &Seasons::SetupNewYear, &Seasons::TeardownNewYear);
}

std::shared_ptr<SeasonsBase::Season> MakeChristmas()
{
    return std::make_shared<SeasonsBase::Season>(
        "Christmas", Midnight(2019y / December / 1), Midnight(2020y / January / 1), false, &Seasons::StartChristmas,
        &Seasons::EndChristmas, &Seasons::SetupChristmas, &Seasons::TeardownChristmas);
}

std::shared_ptr<SeasonsBase::Season> MakeChristmasGifts()
{
    return std::make_shared<SeasonsBase::Season>(
        "ChristmasGifts", Midnight(2018y / December / 24), Midnight(2018y / December / 28), true,
        &Seasons::StartChristmasGifts, &Seasons::EndChristmasGifts, &Seasons::SetupChristmasGifts,
        &Seasons::TeardownChristmasGifts);
}

// Sets both the preference, which the end handlers later compare against, and the theme in use.
void SetPreferredTheme(int index)
{
    ThemeInfo::SetThemePreference(index);
    ThemeInfo::SetTheme(index);
}

// Runs the work once the player data is loaded: now when it is, else on its
// loaded event (the subscription is dropped after use).
void WhenGameDataLoaded(std::function<void()> work)
{
    if (GameData::IsLoaded()) {
        work();
        return;
    }
    // The handler needs its own token to unsubscribe, but the token is known only after Subscribe
    // returns. Sharing it lets the handler see the value assigned afterwards.
    auto token = std::make_shared<engine::EventToken>(0);
    *token = GameData::gameLoaded.Subscribe([token, work = std::move(work)] {
        GameData::gameLoaded.Unsubscribe(*token);
        work();
    });
}

// Takes the note by value because it is changed here: the popup gets the same icon as the entry.
// With no hook installed the note is dropped, not kept for later.
void Post(Seasons::Notification note)
{
    note.popupIconUrl = note.iconUrl;
    if (Seasons::addNotification)
        Seasons::addNotification(note);
}

void Remove(std::string_view id)
{
    if (Seasons::removeNotification)
        Seasons::removeNotification(id);
}

} // namespace

std::shared_ptr<SeasonsBase::Season> Seasons::Halloween = MakeHalloween();
std::shared_ptr<SeasonsBase::Season> Seasons::NewYear = MakeNewYear();
std::shared_ptr<SeasonsBase::Season> Seasons::Christmas = MakeChristmas();
std::shared_ptr<SeasonsBase::Season> Seasons::ChristmasGifts = MakeChristmasGifts();
// Copies the four pointers, so it has to be defined after them; statics in one source file are
// initialized in order of definition.
std::vector<std::shared_ptr<SeasonsBase::Season>> Seasons::seasons{Halloween, NewYear, Christmas, ChristmasGifts};

void Seasons::Init()
{
    // Each call makes new Season objects, so nothing stored in the old ones carries over. The list
    // is rebuilt as well, since it would otherwise still hold the old pointers.
    Halloween = MakeHalloween();
    NewYear = MakeNewYear();
    Christmas = MakeChristmas();
    ChristmasGifts = MakeChristmasGifts();
    seasons = {Halloween, NewYear, Christmas, ChristmasGifts};
    SeasonsBase::Init(seasons, nullptr);
}

void Seasons::StartHalloween(Completion done)
{
    SetPreferredTheme(KorvanThemeInfo::Zombies);
    done();
}

void Seasons::EndHalloween(Completion done)
{
    // Moves the player back to LA only if the preference is still the season's theme; a different
    // theme chosen meanwhile is kept.
    if (ThemeInfo::GetThemePreference() == KorvanThemeInfo::Zombies)
        SetPreferredTheme(KorvanThemeInfo::LA);
    done();
}

// These seasons have nothing to switch, but they still report completion as the other handlers do.
void Seasons::StartNewYear(Completion done) { done(); }
void Seasons::EndNewYear(Completion done) { done(); }
void Seasons::StartChristmasGifts(Completion done) { done(); }
void Seasons::EndChristmasGifts(Completion done) { done(); }

void Seasons::StartChristmas(Completion done)
{
    // The theme changes at once, while the costume, the save and done wait for the player data.
    SetPreferredTheme(KorvanThemeInfo::NewYork);
    WhenGameDataLoaded([done = std::move(done)] {
        const auto& services = GameData::services;
        // A missing lookup hook gives -1, which skips the costume change; the save and done still
        // follow.
        const int32_t costume = services.costumeIndexOf ? services.costumeIndexOf(GameData::CHRISTMAS_COSTUME) : -1;
        // Without the costume in the set the selection is left alone rather
        // than pointed at no costume.
        if (costume >= 0) {
            GameData::SetCostumeUnlocked(costume);
            GameData::SetCharacter(0);
            GameData::SetCostume(costume);
        }
        GameData::Save();
        done();
    });
}

void Seasons::EndChristmas(Completion done)
{
    if (ThemeInfo::GetThemePreference() == KorvanThemeInfo::NewYork)
        SetPreferredTheme(KorvanThemeInfo::LA);
    // Only the save and the completion wait for the data; the theme has already been switched back
    // by then if it was going to be.
    WhenGameDataLoaded([done = std::move(done)] {
        GameData::Save();
        done();
    });
}

namespace {

// A season's notification: a title and a popup, with a "tap to expand" line.
Seasons::Notification SeasonNote(std::string_view id, std::string_view title, std::string_view icon,
                                 engine::Color32 iconColor, std::string_view body, engine::Color32 popupIconColor)
{
    // popupIconUrl is left unset here, because Post fills it from iconUrl.
    Seasons::Notification note;
    note.id = std::string(id);
    note.title = std::string(title);
    note.sub = "t9n:notification.expand";
    note.iconUrl = std::string(icon);
    note.iconColor = iconColor;
    note.popupHead = std::string(title);
    note.popupBody = std::string(body);
    note.popupIconColor = popupIconColor;
    return note;
}

} // namespace

void Seasons::SetupNewYear()
{
    // TeardownNewYear removes the note by this same id, so the two have to stay in step.
    Post(SeasonNote(NEWYEAR_NOTIFICATION_ID, "t9n:msg.newyears.title", "res:Common/NotificationIcons/Zindle",
                    {64, 64, 64, 255}, "t9n:msg.newyears", {255, 255, 255, 255}));
}

void Seasons::TeardownNewYear()
{
    Remove(NEWYEAR_NOTIFICATION_ID);
}

void Seasons::SetupChristmas()
{
    Post(SeasonNote(CHRISTMAS_NOTIFICATION_ID, "t9n:common.christmas", "res:Common/NotificationIcons/Christmas",
                    {43, 187, 255, 255}, "t9n:common.christmasCostumeMsg", {43, 187, 255, 255}));
}

void Seasons::TeardownChristmas()
{
    Remove(CHRISTMAS_NOTIFICATION_ID);
}

void Seasons::SetupChristmasGifts()
{
    // Has the same title as the Christmas note but its own id, so each of the two can be removed
    // without touching the other.
    Post(SeasonNote(CHRISTMAS_GIFTS_NOTIFICATION_ID, "t9n:common.christmas", "res:Common/NotificationIcons/Gift",
                    {255, 102, 94, 255}, "t9n:common.christmasGiftsMsg", {255, 102, 94, 255}));
}

void Seasons::TeardownChristmasGifts()
{
    Remove(CHRISTMAS_GIFTS_NOTIFICATION_ID);
}

} // namespace korvan
