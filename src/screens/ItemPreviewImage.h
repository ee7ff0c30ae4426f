#pragma once

#include <array>
#include <cstdint>
#include <string>

namespace engine {
class GameObject;
class RawImage;
} // namespace engine

namespace korvan {

// Shows an item, or a whole selection, on a screen's picture: the live
// rendering of the item preview system when it can draw, otherwise the
// item's packaged icon (Korvan/UI/Items/<ID>, made by the content scripts).
class ItemPreviewImage {
public:
    // The four parts' costumes, drawn once into a picture of its own; the
    // head's costume's icon where nothing draws.
    static void ShowCostume(engine::RawImage* image, const std::array<int32_t, 4>& parts);
    // A deck, trucks and graphic, or a special board (index >= 0), likewise.
    static void ShowBoard(engine::RawImage* image, int32_t deck, int32_t trucks, int32_t graphic, int32_t special);
    // The same drawn live: the preview camera keeps drawing the model
    // (which the caller may dress further) until another replaces it; one
    // live model at a time. Returns the model, or null where nothing draws
    // (the icon stands in).
    static engine::GameObject* ShowCostumeLive(engine::RawImage* image, const std::array<int32_t, 4>& parts);
    static engine::GameObject* ShowBoardLive(engine::RawImage* image, int32_t deck, int32_t trucks, int32_t graphic,
                                             int32_t special);
    // One item by its preview template name ("Costume", "Deck", "Trucks",
    // "Graphic", "SpecialBoard") and its index in the set.
    static void ShowItem(engine::RawImage* image, const std::string& templateName, int32_t index);
    static std::string IconPath(const std::string& templateName, int32_t index);
};

} // namespace korvan
