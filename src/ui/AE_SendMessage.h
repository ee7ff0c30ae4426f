#pragma once

#include <string>

#include "core/SessionTally.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace korvan {

// An animation event target: Send runs the parameterless operation named
// `message` on every component of `reciever` that has one.
class AE_SendMessage : public engine::Component {
public:
    static void RegisterFields(engine::ComponentFields<AE_SendMessage>& f)
    {
        f.Field("reciever", &AE_SendMessage::reciever);
        f.Field("message", &AE_SendMessage::message);
        f.Method("Send", &AE_SendMessage::Send);
    }

    engine::Ref<engine::GameObject> reciever;
    std::string message;

    void Send()
    {
        SessionTally::Add("animation-events.send-message");
        if (reciever && !message.empty())
            reciever->SendMessage(message);
    }
};

} // namespace korvan
