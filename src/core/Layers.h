#pragma once

#include <array>
#include <string_view>

namespace korvan {

// The game's physics layer table: every layer number the code and the
// packaged templates use, with the name the scenes look it up by. The
// content scripts (tools/content) read their layer numbers from this table,
// so a number lives here and nowhere else.
struct Layers {
    static constexpr int DEFAULT = 0;
    static constexpr int IGNORE_RAYCAST = 2;    // trigger volumes and sensors, ignored by rays
    static constexpr int SELECTION_HIGHLIGHT = 7;  // the preview's parts not owned yet (their own light)
    static constexpr int ENVIRONMENT = 8;       // the ground the board rides on
    static constexpr int HAZARD = 9;            // walls and solid things that end a run
    static constexpr int VEHICLE = 10;          // traffic bodies
    static constexpr int PEDESTRIAN = 11;       // pedestrians and vehicle passengers
    static constexpr int DESTRUCTIBLE = 12;     // props that break apart
    static constexpr int DESTRUCTIBLE_SMALL = 13;  // small props that break apart
    static constexpr int SHADOW = 14;           // blob shadows
    static constexpr int PICKUP = 15;           // coins, keys and powerups
    static constexpr int GRIND = 16;            // rail bars, the second ground layer
    static constexpr int DEBRIS = 17;           // the pieces of what broke
    static constexpr int PREVIEW_LOCKED = 18;   // the pickers' previews of items not owned (a dim light)
    static constexpr int PREVIEW_OWNED = 19;    // the pickers' previews of owned items (a bright light)
    static constexpr int KORVAN = 20;           // the rider object
    static constexpr int RIDER = 21;            // the rider body's limbs
    static constexpr int BOARD = 22;            // the board
    static constexpr int KORVAN_ATTACH = 23;    // the rider's attach points
    static constexpr int COIN_MAGNET = 24;      // the rider's coin-collection volume
    static constexpr int POWERUP_REPEL = 25;    // the push powerup's volume
    static constexpr int POWERUP_RESIZE = 26;   // the resize powerup's volume
    static constexpr int HAMSTER_BALL = 27;     // the hamster ball and the limbs it holds
    static constexpr int POWERUP_SHIELD = 28;   // the shield powerup's volume
    static constexpr int VEHICLE_DESPAWN = 29;  // volumes that take traffic off the road
    static constexpr int TUTORIAL = 30;         // the first run's lesson volumes, met by the rider object alone

    struct Entry {
        int layer;
        std::string_view name;
    };

    // Layers 0 to 5 keep the engine's built-in names.
    static constexpr std::array<Entry, 24> TABLE = {{
        {ENVIRONMENT, "Environment"},
        {HAZARD, "Hazard"},
        {VEHICLE, "Vehicle"},
        {PEDESTRIAN, "Pedestrian"},
        {DESTRUCTIBLE, "Destructible"},
        {DESTRUCTIBLE_SMALL, "DestructibleSmall"},
        {SHADOW, "Shadow"},
        {PICKUP, "PickUp"},
        {DEBRIS, "Debris"},
        {GRIND, "Grind"},
        {KORVAN, "Korvan"},
        {RIDER, "Rider"},
        {BOARD, "Board"},
        {KORVAN_ATTACH, "KorvanAttach"},
        {COIN_MAGNET, "PowerupCoinMagnet"},
        {POWERUP_REPEL, "PowerupRepel"},
        {POWERUP_RESIZE, "PowerupResize"},
        {HAMSTER_BALL, "HamsterBall"},
        {POWERUP_SHIELD, "PowerupShield"},
        {VEHICLE_DESPAWN, "VehicleDespawn"},
        {TUTORIAL, "Tutorial"},
        {SELECTION_HIGHLIGHT, "SelectionHighlight"},
        {PREVIEW_LOCKED, "PreviewLocked"},
        {PREVIEW_OWNED, "PreviewOwned"},
    }};

    // Names every layer of the table and keeps the rider object's collider
    // and sensing volumes off its own body and board; safe to call again.
    static void NameAll();
};

} // namespace korvan
