/*
 * Keeps a fixed set of tab slots filled with notes from the message store. Store events update,
 * add or remove a tab by note id, and each slot reports back through onRemoved once it is really
 * gone. That report closes the gap in the stack and sets a short delay, after which Update looks
 * for waiting notes. stubsShown holds the occupied slots from top to bottom, and a slot's place in
 * it decides its position on screen.
 */
#include "online/NotificationArea.h"

#include <algorithm>

#include "engine/animation/Animator.h"
#include "engine/base/Time.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/RectTransform.h"
#include "online/NotificationStub.h"
#include "online/ZindleMessages.h"
#include "ui/Translation.h"

namespace korvan {

namespace {
const bool NotificationAreaRegistered =
    (engine::ComponentRegistry::Register<NotificationArea>("NotificationArea"), true);
} // namespace

void NotificationArea::Awake()
{
    tapHint = gameObject()->GetComponent<engine::Animator>();
    // The true argument includes inactive children, so slots hidden in the layout are found too.
    if (engine::Transform* root = transform()->Find("Root"))
        notifications = root->gameObject()->GetComponentsInChildren<NotificationStub>(true);
    for (NotificationStub* slot : notifications) {
        slotTokens_.emplace_back(slot, slot->onRemoved.Subscribe([this](NotificationStub* s) { OnStubRemoved(s); }));
        slot->onSelected.Subscribe([this](NotificationStub* s) { OnStubSelected(s); });
        slot->gameObject()->SetActive(false);
    }
}

void NotificationArea::OnEnable()
{
    CheckNotifications();
    // One event serves new and changed notes alike; whether a slot already shows the id decides
    // which it is.
    added_ = ZindleMessages::onNotificationUpdated.Subscribe([this](const std::string& id) {
        if (NotificationStub* slot = FindStubForNotification(id))
            slot->OnNotificationUpdated();
        else
            AddStub(id);
    });
    removed_ = ZindleMessages::onNotificationRemoved.Subscribe([this](const std::string& id) {
        if (NotificationStub* slot = FindStubForNotification(id))
            slot->OnNotificationRemoved();
    });
    // The tabs' texts follow a translation update.
    translations_ = Translation::onUpdateTranslationTable.Subscribe([this] {
        for (NotificationStub* slot : stubsShown)
            slot->OnNotificationUpdated();
    });
}

// Slots are emptied directly instead of dismissed, so no onRemoved fires and the notes stay in the
// store for OnEnable to show again.
void NotificationArea::OnDisable()
{
    ZindleMessages::onNotificationUpdated.Unsubscribe(added_);
    ZindleMessages::onNotificationRemoved.Unsubscribe(removed_);
    Translation::onUpdateTranslationTable.Unsubscribe(translations_);
    added_ = removed_ = translations_ = 0;
    for (NotificationStub* slot : notifications) {
        slot->notification.clear();
        slot->gameObject()->SetActive(false);
    }
    stubsShown.clear();
}

NotificationStub* NotificationArea::FindStubForNotification(const std::string& id) const
{
    for (NotificationStub* slot : notifications)
        if (!slot->free() && slot->notification == id)
            return slot;
    return nullptr;
}

void NotificationArea::CheckNotifications()
{
    for (const ZindleMessages::Notification* note : ZindleMessages::GetNotifications(true)) {
        if (FindStubForNotification(note->id))
            continue;
        // With no free slot the pass ends. Going on could push out a further tab for every
        // remaining note.
        if (!AddStub(note->id))
            break;
    }
}

// Returns null both for an unknown id and when all slots are taken. In the second case a tab may
// be pushed out, and the new note is shown only by the later refill.
NotificationStub* NotificationArea::AddStub(const std::string& id)
{
    const ZindleMessages::Notification* note = ZindleMessages::GetNotification(id);
    if (!note)
        return nullptr;
    auto freeSlot = std::find_if(notifications.begin(), notifications.end(), [](NotificationStub* s) { return s->free(); });
    if (freeSlot == notifications.end()) {
        // Push out the lowest-priority tab below the new note's priority.
        NotificationStub* pick = nullptr;
        // The strict comparison, walking from the bottom, picks the lowest tab on screen among
        // equals. With priorities 5, 2, 2 and a new note of 3, the third tab goes; a new note of 2
        // pushes out nothing. Persistent tabs are passed over.
        auto lowest = note->priority;
        for (auto it = stubsShown.rbegin(); it != stubsShown.rend(); ++it) {
            const ZindleMessages::Notification* shown = ZindleMessages::GetNotification((*it)->notification);
            if (shown && !shown->persist && shown->priority < lowest) {
                lowest = shown->priority;
                pick = *it;
            }
        }
        // False leaves the note in the store, so it can come back when a slot is free.
        if (pick)
            pick->Dismiss(false);
        return nullptr;
    }
    NotificationStub* slot = *freeSlot;
    // The size before push_back is the new tab's index, so these two lines must keep their order.
    SetStubPosition(*slot, static_cast<int>(stubsShown.size()));
    stubsShown.push_back(slot);
    slot->Show(id);
    return slot;
}

void NotificationArea::SetStubPosition(NotificationStub& slot, int index)
{
    auto* rect = slot.gameObject()->GetComponent<engine::RectTransform>();
    if (!rect)
        return;
    const float h = rect->sizeDelta().y;
    // Puts the tab's centre half a height below the top edge, plus one height per tab above it: at
    // height 80, index 0 lies at -40 and index 2 at -200.
    rect->SetAnchoredPosition({rect->anchoredPosition().x, -(h * 0.5f + h * static_cast<float>(index))});
}

void NotificationArea::OnStubRemoved(NotificationStub* slot)
{
    userInteracted = true;
    auto it = std::find(stubsShown.begin(), stubsShown.end(), slot);
    if (it != stubsShown.end()) {
        // erase returns the tab after the removed one, so only those below move up: when the
        // second of four goes, the last two take indices 1 and 2.
        it = stubsShown.erase(it);
        for (; it != stubsShown.end(); ++it)
            SetStubPosition(**it, static_cast<int>(it - stubsShown.begin()));
    }
    bCheckNotifications = true;
    // Another removal within the delay moves the time on, so removals close together share one
    // refill.
    refillTime = engine::Time::GameTime() + refillDelay;
}

void NotificationArea::OnStubSelected(NotificationStub*)
{
    userInteracted = true;
}

void NotificationArea::Update()
{
    if (!stubsShown.empty() && !userInteracted) {
        // Unscaled time keeps the hint coming while game time is slowed or stopped.
        timeSinceNotificationAppeared += engine::Time::UnscaledDeltaTime();
        if (timeSinceNotificationAppeared > HINT_INTERVAL) {
            timeSinceNotificationAppeared = 0.0f;
            ++hintsShown;
            if (tapHint)
                tapHint->SetTrigger("ShowHint");
        }
    }
    if (bCheckNotifications && engine::Time::GameTime() > refillTime) {
        bCheckNotifications = false;
        CheckNotifications();
    }
}

} // namespace korvan
