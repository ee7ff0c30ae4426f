#include "online/ZindleMessages.h"

#include <algorithm>

namespace korvan {

engine::Event<const std::string&> ZindleMessages::onNotificationRemoved;
engine::Event<const std::string&> ZindleMessages::onNotificationUpdated;

void ZindleMessages::Notification::OnUpdate() const
{
    onNotificationUpdated.Invoke(id);
}

void ZindleMessages::AddNotification(Notification note)
{
    const std::string id = note.id;
    if (Notification* held = GetNotification(id))
        *held = std::move(note);
    else
        notes_.push_back(std::move(note));
    onNotificationUpdated.Invoke(id);
}

void ZindleMessages::RemoveNotification(std::string_view id)
{
    auto it = std::find_if(notes_.begin(), notes_.end(), [id](const Notification& n) { return n.id == id; });
    if (it == notes_.end())
        return;
    Notification note = std::move(*it);
    notes_.erase(it);
    if (note.onRemove)
        note.onRemove();
    onNotificationRemoved.Invoke(note.id);
}

ZindleMessages::Notification* ZindleMessages::GetNotification(std::string_view id)
{
    auto it = std::find_if(notes_.begin(), notes_.end(), [id](const Notification& n) { return n.id == id; });
    return it == notes_.end() ? nullptr : &*it;
}

} // namespace korvan
