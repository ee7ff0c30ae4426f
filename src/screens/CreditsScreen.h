#pragma once

#include <array>
#include <string>
#include <utility>

#include "ui/UITweenScreen.h"

namespace engine {
class Text;
}

namespace korvan {

// The scrolling credits; their English headings are translated at run
// time, and the credits music plays while they show.
class CreditsScreen : public UITweenScreen {
public:
    static constexpr std::array<std::pair<const char*, const char*>, 6> HEADINGS{{
        {"credits.createdby", "Created By"},
        {"credits.producers", "Producers"},
        {"credits.leaddesigner", "Game Director"},
        {"credits.leadprogrammer", "Technical Director"},
        {"credits.zindle", "Zindle Games"},
        {"credits.music", "Music"},
    }};

    engine::Text* targetText = nullptr;

    // Every occurrence of each heading replaced by its translation.
    static std::string Localize(std::string text);
    void LocalizeCredits();
    void Back();

    void Awake() override;
    void Enabled() override;
    void Update() override;
};

} // namespace korvan
