#include "course/Seasons.h"

#include <chrono>

#include "core/GameData.h"
#include "course/KorvanThemeInfo.h"

namespace korvan {

std::function<void(const Seasons::Notification&)> Seasons::addNotification;
std::function<void(std::string_view)> Seasons::removeNotification;

namespace {

using namespace std::chrono;

engine::LocalDateTime Midnight(year_month_day date)
{
    return engine::LocalDateTime(local_days(date));
}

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
    auto token = std::make_shared<engine::EventToken>(0);
    *token = GameData::gameLoaded.Subscribe([token, work = std::move(work)] {
        GameData::gameLoaded.Unsubscribe(*token);
        work();
    });
}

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
std::vector<std::shared_ptr<SeasonsBase::Season>> Seasons::seasons{Halloween, NewYear, Christmas, ChristmasGifts};

void Seasons::Init()
{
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
    if (ThemeInfo::GetThemePreference() == KorvanThemeInfo::Zombies)
        SetPreferredTheme(KorvanThemeInfo::LA);
    done();
}

void Seasons::StartNewYear(Completion done) { done(); }
void Seasons::EndNewYear(Completion done) { done(); }
void Seasons::StartChristmasGifts(Completion done) { done(); }
void Seasons::EndChristmasGifts(Completion done) { done(); }

void Seasons::StartChristmas(Completion done)
{
    SetPreferredTheme(KorvanThemeInfo::NewYork);
    WhenGameDataLoaded([done = std::move(done)] {
        const auto& services = GameData::services;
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
    WhenGameDataLoaded([done = std::move(done)] {
        GameData::Save();
        done();
    });
}

void Seasons::SetupNewYear()
{
    Notification note;
    note.id = NEWYEAR_NOTIFICATION_ID;
    note.title = "t9n:msg.newyears.title";
    note.sub = "t9n:notification.expand";
    note.iconUrl = "res:Common/NotificationIcons/Zindle";
    note.iconColor = {64, 64, 64, 255};
    note.popupHead = "t9n:msg.newyears.title";
    note.popupBody = "t9n:msg.newyears";
    note.popupIconColor = {255, 255, 255, 255};
    Post(std::move(note));
}

void Seasons::TeardownNewYear()
{
    Remove(NEWYEAR_NOTIFICATION_ID);
}

void Seasons::SetupChristmas()
{
    Notification note;
    note.id = CHRISTMAS_NOTIFICATION_ID;
    note.title = "t9n:common.christmas";
    note.sub = "t9n:notification.expand";
    note.iconUrl = "res:Common/NotificationIcons/Christmas";
    note.iconColor = {43, 187, 255, 255};
    note.popupHead = "t9n:common.christmas";
    note.popupBody = "t9n:common.christmasCostumeMsg";
    note.popupIconColor = {43, 187, 255, 255};
    Post(std::move(note));
}

void Seasons::TeardownChristmas()
{
    Remove(CHRISTMAS_NOTIFICATION_ID);
}

void Seasons::SetupChristmasGifts()
{
    Notification note;
    note.id = CHRISTMAS_GIFTS_NOTIFICATION_ID;
    note.title = "t9n:common.christmas";
    note.sub = "t9n:notification.expand";
    note.iconUrl = "res:Common/NotificationIcons/Gift";
    note.iconColor = {255, 102, 94, 255};
    note.popupHead = "t9n:common.christmas";
    note.popupBody = "t9n:common.christmasGiftsMsg";
    note.popupIconColor = {255, 102, 94, 255};
    Post(std::move(note));
}

void Seasons::TeardownChristmasGifts()
{
    Remove(CHRISTMAS_GIFTS_NOTIFICATION_ID);
}

} // namespace korvan
