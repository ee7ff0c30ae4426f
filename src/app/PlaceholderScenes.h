#pragma once

// Stand-in scenes until the game's own start-up is wired: 0 "Splash" loads
// "Home" in the background after a moment, "Home" goes through the bridge
// (3) to "Level" and "Level" back to "Home", so a headless run exercises
// scene loads. Replace RegisterPlaceholderScenes with the game's scenes.
void RegisterPlaceholderScenes();
