#pragma once

namespace korvan {

// What a pushed object does when the push powerup first reaches it: a
// pedestrian is knocked down, a vehicle crashes. Implemented by the
// components on the repellable's object; `upModifier` is the upward bias of
// the push for that kind (1 for a plain prop without a reaction).
class IRepelReaction {
public:
    virtual ~IRepelReaction() = default;
    virtual void Repelled() = 0;
    virtual float repelUpModifier() const = 0;
};

} // namespace korvan
