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
    // The packaged pack of bundle files (below the resource root), filled
    // into the bundle cache before anything is downloaded.
    static constexpr const char* BUNDLE_PACK = "Bundles/android";

    static void Wire();
    // How often (seconds of real time) the running game looks for links
    // handed over by a second launch on its data folder.
    static constexpr float LINK_INBOX_INTERVAL = 0.25f;
    // Takes a link a second launch handed over, as a new intent: false
    // when none was waiting.
    static bool TakeHandedLink();
    // A link has taken, or is taking, the game to the shared-replay screen:
    // a headless session does not end at the front end while it waits.
    static bool LinkWaiting();
    // The loading screen's picture: a full-screen image under a canvas of
    // its own, drawn behind the scene's loading (the bridge scene).
    static void BuildLoadingPicture();
};

} // namespace korvan
