#pragma once

namespace korvan {

// Links, messages and sharing at start-up: the game's link scheme and its
// commands, the front end's per-frame check for a pending link (and when a
// link becomes pending: a new intent, a return from the background), and
// what the shared-replay screen asks of the run and the front end. Once per
// process; later calls do nothing.
class SharingWiring {
public:
    // The scheme of the game's links.
    static constexpr const char* DEEPLINK_SCHEME = "wobbokorvan";

    static void Wire();
    // The loading screen's picture: a full-screen image under a canvas of
    // its own, drawn behind the scene's loading (the bridge scene).
    static void BuildLoadingPicture();
};

} // namespace korvan
