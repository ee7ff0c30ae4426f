#pragma once

#include <cstdint>

namespace korvan {

// Trick ids; the rider animation controller's integer parameters use these
// values, and the themes list their air tricks by them.
enum class KorvanTrick : int32_t {
    None = 0,
    IndieGrab = 1,
    SuperZuda = 2,
    Handstand = 3,
    Heligrab = 4,
    Ollie = 5,
    OllieImpossible = 6,
    HardFlip = 7,
    Manual = 8,
    HippyJump = 9,
    Kickflip = 10,
    NoseManual = 11,
    Cannonball = 12,
    HangTen = 13,
    OllieFingerflip = 14,
    HalfFlip = 15,
    MelonGrab = 16,
    CrossboneGrab = 17,
    FlatlandDance = 18,
    Airwalk = 19,
    SemiFlip = 20,
    GrindStraight = 1000,
    GrindRailLeft = 1001,
    GrindRailRight = 1002,
    GrindEdgeLeftFront = 1003,
    GrindEdgeLeftRear = 1004,
    GrindEdgeRightFront = 1005,
    GrindEdgeRightRear = 1006,
    Darkside = 1007,
};

// When a trick may be performed.
enum class KorvanTrickType : int32_t {
    Flatland = 1, // on the ground
    Air = 2,
    Grind = 3,
};

} // namespace korvan
