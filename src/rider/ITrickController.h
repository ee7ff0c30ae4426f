#pragma once

#include <functional>

#include "engine/base/Event.h"
#include "rider/KorvanTrick.h"

namespace korvan {

// What the board controller asks of the trick component beside it on the
// rider object: trick requests, the playing trick and the end of a trick's
// animation. The trick component implements it.
class ITrickController {
public:
    // The trick whose animation plays.
    struct PerformedTrick {
        KorvanTrick id = KorvanTrick::None;
        KorvanTrickType type = KorvanTrickType::Flatland;
        // While it plays the board's feet follow the animation and the
        // rider does not crouch.
        bool trackFeet = false;
    };

    virtual ~ITrickController() = default;

    // The trick is the pending request.
    virtual bool isHolding(KorvanTrick trick) const = 0;
    // A request is pending.
    virtual bool isHoldingTrick() const = 0;
    // The trick may play now.
    virtual bool AllowTrick(KorvanTrick trick) const = 0;
    // The playing trick, or nullptr when none plays.
    virtual const PerformedTrick* performedTrick() const = 0;
    virtual void SetTrickInput(KorvanTrick trick) = 0;
    virtual void ClearTrickInput() = 0;
    // Every request and the playing trick dropped (a crash).
    virtual void AbortAll() = 0;
    // Ends the playing trick at once.
    virtual void CancelImmediate() = 0;
    // Raised when a trick's animation ends.
    virtual engine::Event<const PerformedTrick&>& onTrickEnd() = 0;
};

} // namespace korvan
