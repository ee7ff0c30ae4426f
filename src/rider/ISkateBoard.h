#pragma once

namespace korvan {

// What the board controller asks of the board below the rider: the skin's
// truck geometry, the ghost flag of a replay-driven rider, the grind sparks,
// the hop on a jump and the per-substep pose update. The board component
// implements it.
class ISkateBoard {
public:
    virtual ~ISkateBoard() = default;

    // The rider is driven by a replay (a viewed replay or a raced ghost).
    virtual bool bGhost() const = 0;
    // Forward coordinates of the front and rear trucks in the skin's space.
    virtual float frontTruckOffset() const = 0;
    virtual float rearTruckOffset() const = 0;
    // Height of the trucks, and of the deck above the board's origin.
    virtual float truckHeight() const = 0;
    virtual float deckHeight() const = 0;
    virtual void StartSparks() = 0;
    virtual void StopSparks() = 0;
    virtual void Jump(float crouch) = 0;
    virtual void UpdatePosition(float h) = 0;
    virtual void SetTurn(float turn) = 0;
};

} // namespace korvan
