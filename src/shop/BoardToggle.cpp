/*
 * Switches lists of objects on or off by scene, intro and crash. OnEnable subscribes to the shared
 * events, applies the shop or the game lists and catches up with an intro already running;
 * OnDisable ends the subscriptions. Reset puts the crash lists back.
 */
#include "shop/BoardToggle.h"

#include "core/SessionTally.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"
#include "engine/scene/Scene.h"
#include "engine/scene/Transform.h"
#include "rider/Board.h"
#include "rider/SkateController.h"

namespace korvan {

engine::Event<> BoardToggle::introStarted;
engine::Event<> BoardToggle::introEnded;
engine::Hook<bool()> BoardToggle::introPlaying;

namespace {

void Show(const std::vector<engine::GameObject*>& objects, bool shown)
{
    for (engine::GameObject* go : objects)
        if (go)
            go->SetActive(shown);
}

} // namespace

void BoardToggle::Reset()
{
    Show(hideOnCrash, true);
    Show(showOnCrash, false);
}

// The end of the intro shows a different list, so an object that is to vanish and return must be
// in both.
void BoardToggle::OnIntroStarted() { Show(hideBeforeIntro, false); }

void BoardToggle::OnIntroEnded() { Show(showAfterIntro, true); }

void BoardToggle::OnCrashSet(SkateController& controller, bool crashed)
{
    // The end of a crash changes nothing here; only Reset() restores the objects.
    if (!crashed)
        return;
    // The event is shared by all controllers, so the toggle reacts only if the Board two levels
    // above it is the one this controller rides.
    engine::Transform* parent = transform()->parent();
    engine::Transform* owner = parent ? parent->parent() : nullptr;
    const Board* mine = owner ? owner->gameObject()->GetComponent<Board>() : nullptr;
    if (!mine || controller.board != static_cast<const ISkateBoard*>(mine))
        return;
    Show(hideOnCrash, false);
    Show(showOnCrash, true);
    SessionTally::Add("board-toggles");
}

void BoardToggle::OnEnable()
{
    // The handlers hold a Ref instead of `this` and do nothing once it yields null.
    engine::Ref<BoardToggle> self(this);
    crashToken_ = SkateController::onCrashSet.Subscribe([self](SkateController& c, bool crashed) {
        if (BoardToggle* t = self.Get())
            t->OnCrashSet(c, crashed);
    });
    introStartToken_ = introStarted.Subscribe([self] {
        if (BoardToggle* t = self.Get())
            t->OnIntroStarted();
    });
    introEndToken_ = introEnded.Subscribe([self] {
        if (BoardToggle* t = self.Get())
            t->OnIntroEnded();
    });
    if (gameObject()->scene() && gameObject()->scene()->buildIndex() == FRONT_END_SCENE) {
        Show(hideInShop, false);
        Show(showInShop, true);
    } else {
        Show(hideInGame, false);
        Show(showInGame, true);
    }
    // An intro that began before this subscription sent its event unheard, so its state is asked
    // for; an unset hook counts as false.
    if (introPlaying.InvokeOr(false))
        OnIntroStarted();
}

void BoardToggle::OnDisable()
{
    SkateController::onCrashSet.Unsubscribe(crashToken_);
    introStarted.Unsubscribe(introStartToken_);
    introEnded.Unsubscribe(introEndToken_);
    crashToken_ = introStartToken_ = introEndToken_ = 0;
}

} // namespace korvan
