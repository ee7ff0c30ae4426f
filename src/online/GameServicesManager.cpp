/*
 * Keeps the player's platform sign-in state in statics and spreads each outcome to listeners.
 * Create adds the component to the global object, and Awake claims the instance slot, configures
 * the platform and starts a silent sign-in. Silent and interactive results meet in
 * OnUserAuthenticated, which raises SignedInEvent and, on success, runs the refreshAchievements
 * hook. Awake reads cloudSaveActive once, so that hook has to be installed before the manager
 * wakes.
 */
#include "online/GameServicesManager.h"

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/scene/GameObject.h"
#include "platform/GameServicesPlatform.h"

namespace korvan {

using platform::GameServicesPlatform;

GameServicesManager* GameServicesManager::instance = nullptr;
GameServicesManager::SignedInListeners GameServicesManager::SignedInEvent;
bool GameServicesManager::UserSignInComplete = false;
bool GameServicesManager::SignInPending = false;
engine::Hook<bool()> GameServicesManager::cloudSaveActive;
engine::Hook<void()> GameServicesManager::refreshAchievements;

engine::EventToken GameServicesManager::SignedInListeners::Subscribe(std::function<void(bool)> listener)
{
    if (!listener)
        return 0;
    std::lock_guard lock(mutex_);
    // Edits a copy and swaps it in, so a raise already walking the old list keeps valid iterators.
    // Token 0 is never issued to a listener, because the counter is incremented first.
    auto next = std::make_shared<List>(*list_);
    const engine::EventToken token = ++lastToken_;
    next->emplace_back(token, std::make_shared<const std::function<void(bool)>>(std::move(listener)));
    list_ = std::move(next);
    return token;
}

void GameServicesManager::SignedInListeners::Unsubscribe(engine::EventToken token)
{
    if (token == 0)
        return;
    std::lock_guard lock(mutex_);
    auto next = std::make_shared<List>(*list_);
    std::erase_if(*next, [token](const auto& entry) { return entry.first == token; });
    list_ = std::move(next);
}

void GameServicesManager::SignedInListeners::Invoke(bool signedIn)
{
    // Holds a snapshot and calls each listener with the mutex released, so a listener may itself
    // subscribe or unsubscribe without deadlock. One added during the raise is first called at the
    // next raise.
    std::shared_ptr<const List> list;
    {
        std::lock_guard lock(mutex_);
        list = list_;
    }
    for (const auto& entry : *list) {
        // A listener removed by an earlier one during this raise is skipped.
        bool present = false;
        {
            std::lock_guard lock(mutex_);
            for (const auto& current : *list_)
                present = present || current.first == entry.first;
        }
        if (present)
            (*entry.second)(signedIn);
    }
}

size_t GameServicesManager::SignedInListeners::ListenerCount() const
{
    std::lock_guard lock(mutex_);
    return list_->size();
}

// lastToken_ keeps counting, so a token from before the clear cannot remove a listener added after
// it.
void GameServicesManager::SignedInListeners::Clear()
{
    std::lock_guard lock(mutex_);
    list_ = std::make_shared<const List>();
}

GameServicesManager* GameServicesManager::Create()
{
    if (instance)
        return instance;
    Global* global = Global::instance();
    if (!global) {
        engine::Log::Error("game services: no global object to add the manager to");
        return nullptr;
    }
    return global->gameObject()->AddComponent<GameServicesManager>();
}

void GameServicesManager::Awake()
{
    if (instance && instance != this) {
        engine::Log::Warning("game services: a second manager is not started");
        return;
    }
    instance = this;
    GameServicesPlatform::ClientConfiguration configuration;
    configuration.savedGames = cloudSaveActive.InvokeOr(false);
    GameServicesPlatform::Initialize(configuration);
    GameServicesPlatform::Activate();
    // A silent failure has two ends: with the dialog allowed the interactive attempt reports the
    // outcome instead, otherwise false is announced and the sign-in stays owed until
    // SetSignInDialogAllowed(true).
    GameServicesPlatform::Authenticate(true, [](bool signedIn) {
        if (signedIn) {
            OnUserAuthenticated(true);
        } else if (signInDialogAllowed_) {
            GameServicesPlatform::Authenticate(false, [](bool result) { OnUserAuthenticated(result); });
        } else {
            OnUserAuthenticated(false);
            SignInPending = true;
        }
    });
}

void GameServicesManager::OnDestroy()
{
    // A second manager that Awake turned away must not clear the slot of the running one.
    if (instance == this)
        instance = nullptr;
}

void GameServicesManager::SetSignInDialogAllowed(bool allowed)
{
    signInDialogAllowed_ = allowed;
    if (allowed && SignInPending)
        SignIn();
}

bool GameServicesManager::UserSignedIn()
{
    return GameServicesPlatform::IsAuthenticated();
}

void GameServicesManager::SignIn()
{
    // Clearing the debt before the attempt keeps a repeated SetSignInDialogAllowed(true) from
    // starting another one.
    SignInPending = false;
    UserSignInComplete = false;
    GameServicesPlatform::Authenticate(false, [](bool signedIn) { OnUserAuthenticated(signedIn); });
}

void GameServicesManager::SignOut()
{
    SignInPending = false;
    GameServicesPlatform::SignOut();
    SignedInEvent.Invoke(false);
}

void GameServicesManager::OnUserAuthenticated(bool signedIn)
{
    // Set before the raise, so listeners that read the flag already see the attempt as finished.
    UserSignInComplete = true;
    SignedInEvent.Invoke(signedIn);
    if (signedIn)
        refreshAchievements.Invoke();
}

void GameServicesManager::ResetForTesting()
{
    if (instance)
        engine::Object::Destroy(instance);
    instance = nullptr;
    SignedInEvent.Clear();
    UserSignInComplete = false;
    SignInPending = false;
    signInDialogAllowed_ = false;
    cloudSaveActive.Clear();
    refreshAchievements.Clear();
}

} // namespace korvan
