#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

#include "engine/base/Event.h"
#include "engine/base/Hook.h"
#include "engine/scene/Component.h"

namespace korvan {

// The game-services platform's sign-in on the global object: it configures
// and activates the platform when it wakes and signs the player in
// silently; interactive sign-in and sign-out are offered to the screens.
// Every sign-in outcome (and every sign-out, as false) is announced through
// SignedInEvent.
class GameServicesManager : public engine::Component {
public:
    // Listeners of the signed-in outcome. Adding and removing are safe from
    // any thread; a raise calls the listeners present when it starts.
    class SignedInListeners {
    public:
        engine::EventToken Subscribe(std::function<void(bool)> listener);
        void Unsubscribe(engine::EventToken token);
        void Invoke(bool signedIn);
        size_t ListenerCount() const;
        void Clear();

    private:
        using List = std::vector<std::pair<engine::EventToken, std::shared_ptr<const std::function<void(bool)>>>>;
        mutable std::mutex mutex_;
        std::shared_ptr<const List> list_ = std::make_shared<const List>();
        engine::EventToken lastToken_ = 0;
    };

    static GameServicesManager* instance;
    static SignedInListeners SignedInEvent;
    // The latest sign-in attempt has finished.
    static bool UserSignInComplete;
    // The silent sign-in failed while interactive sign-in was not allowed:
    // an interactive one is owed.
    static bool SignInPending;

    // Whether the cloud-save service is active (it installs this); saved
    // games are enabled in the platform's configuration when it is.
    static engine::Hook<bool()> cloudSaveActive;
    // Reloads the platform achievements' mirror after a sign-in (the
    // mirror installs it).
    static engine::Hook<void()> refreshAchievements;

    // Adds the manager to the global object unless one exists; nullptr
    // without a global object.
    static GameServicesManager* Create();

    // Interactive sign-in may start without the player asking; allowing it
    // while one is owed starts it.
    static bool SignInDialogAllowed() { return signInDialogAllowed_; }
    static void SetSignInDialogAllowed(bool allowed);
    // The platform's answer whether the local player is authenticated.
    static bool UserSignedIn();

    static void SignIn();
    static void SignOut();
    static void OnUserAuthenticated(bool signedIn);

    void Awake() override;
    void OnDestroy() override;

    // Back to the start state: no manager, no listeners, no hooks.
    static void ResetForTesting();

private:
    static inline bool signInDialogAllowed_ = false;
};

} // namespace korvan
