/*
 * Registers the latest awakened manager, passes coin and key totals to listeners, and loads the
 * player data once. The load must precede the analytics hooks, since the start-up report reads the
 * creation date and coin total from it.
 */
#include "core/GameManager.h"

#include "core/GameData.h"

namespace korvan {

GameManager* GameManager::instance = nullptr;
bool GameManager::firstTimePlayerAds = false;
std::function<void()> GameManager::analyticsLogOnline;
std::function<void(engine::UtcDateTime, int32_t)> GameManager::analyticsLogStartup;

void GameManager::RefreshCoins()
{
    onCollectCoin.Invoke(GameData::GetTotalCoinCount());
}

void GameManager::RefreshKeys()
{
    onCollectKey.Invoke(GameData::GetTotalKeyCount());
}

void GameManager::LoadGameData()
{
    if (GameData::IsLoaded())
        return;
    GameData::Load();
    if (GameData::IsNewSaveGame()) {
        GameData::Save();
        firstTimePlayerAds = true;
    }
    if (analyticsLogOnline)
        analyticsLogOnline();
    if (analyticsLogStartup)
        analyticsLogStartup(GameData::GetCreationDate(), GameData::GetTotalCoinCount());
}

void GameManager::Awake()
{
    instance = this;
}

void GameManager::OnDestroy()
{
    // A newer manager may already have registered itself, so an older one must not clear its
    // entry.
    if (instance == this)
        instance = nullptr;
}

} // namespace korvan
