#pragma once

#include <vector>

#include <glm/vec2.hpp>
#include <glm/vec4.hpp>

#include "engine/scene/Component.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/ui/Rect.h"

namespace engine {

class Graphic;
class IClipper;
class UICanvas;

// The root of a tree of UI objects drawn on the screen. A root canvas
// places its object over the whole screen: its rectangle is the screen size
// divided by the scale factor, and its world units are screen pixels (origin
// lower left), so the children's rectangles are in canvas units. With a
// reference resolution the scale factor follows the screen: the reference
// width and height are matched in the proportion matchWidthOrHeight (0 width,
// 1 height), in logarithmic space.
//
// Each frame the canvases, lowest sorting order first (camera canvases
// before overlay ones), gather their graphics in hierarchy order (parents
// before children, siblings in order), rebuild the meshes that changed and
// submit them to Engine::canvas() with the clip rectangle of their masks and
// the alpha of their canvas groups. A canvas below another draws with it
// unless it overrides the sorting.
class Canvas : public Component {
public:
    enum class RenderMode { ScreenSpaceOverlay = 0, ScreenSpaceCamera = 1 };

    template <class Self>
    static void RegisterFields(ComponentFields<Self>& f)
    {
        f.Field("renderMode", &Canvas::renderMode_)
            .Field("sortingOrder", &Canvas::sortingOrder_)
            .Field("overrideSorting", &Canvas::overrideSorting_)
            .Field("planeDistance", &Canvas::planeDistance_)
            .Field("referenceResolution", &Canvas::referenceResolution_)
            .Field("matchWidthOrHeight", &Canvas::matchWidthOrHeight_)
            .Field("scaleFactor", &Canvas::scaleFactor_);
    }

    RenderMode renderMode() const { return renderMode_; }
    void SetRenderMode(RenderMode mode) { renderMode_ = mode; }
    int sortingOrder() const { return sortingOrder_; }
    void SetSortingOrder(int order) { sortingOrder_ = order; }
    bool overrideSorting() const { return overrideSorting_; }
    void SetOverrideSorting(bool v) { overrideSorting_ = v; }
    // Distance of the canvas plane from the camera (camera canvases).
    float planeDistance() const { return planeDistance_; }
    void SetPlaneDistance(float d) { planeDistance_ = d; }

    // Zero size for none: then the set scale factor holds.
    glm::vec2 referenceResolution() const { return referenceResolution_; }
    void SetReferenceResolution(const glm::vec2& r) { referenceResolution_ = r; }
    float matchWidthOrHeight() const { return matchWidthOrHeight_; }
    void SetMatchWidthOrHeight(float m) { matchWidthOrHeight_ = m; }

    // Canvas units to screen pixels. A scale that comes out as zero, negative
    // or not finite (a tiny or empty screen) is never used: the last good
    // one stays.
    float scaleFactor() const { return appliedScale_; }
    void SetScaleFactor(float scale);
    // The screen's pixel size the canvas covers, and its size in canvas units.
    glm::vec2 pixelSize() const { return pixelSize_; }
    glm::vec2 size() const;

    bool isRootCanvas() const;
    Canvas* rootCanvas() const;

    // One graphic as drawn: its canvas-group alpha, whether ray casts stop
    // at it, and its clip rectangle in screen pixels (zero size for none).
    struct DrawEntry {
        Graphic* graphic = nullptr;
        float alpha = 1.0f;
        bool blocksRaycasts = true;
        bool visible = true; // false for a mask's hidden graphic
        bool clipped = false;
        Rect clip;
        int clipNode = -1; // the innermost clipper above it
    };
    // This canvas's graphics in draw order (gathered at most once a frame,
    // and again after a graphic is enabled or disabled), with their clip
    // rectangles as of now.
    const std::vector<DrawEntry>& graphicsInDrawOrder();

    // Places the canvas on the screen and its children in their parents.
    void Place();
    // Rebuilds the changed meshes and submits everything to `target`.
    void Draw(UICanvas& target);

    // Every enabled canvas that draws on its own (roots and those that
    // override the sorting), in draw order.
    static std::vector<Canvas*> DrawOrder();
    // Places every canvas and runs the layout now.
    static void ForceUpdateCanvases();
    // Asks every canvas to gather its graphics again.
    static void MarkGraphicsChanged();

    void OnEnable() override;
    void OnDisable() override;
    ~Canvas() override;

private:
    void Gather();
    void UpdateClipRects();

    struct ClipNode {
        const IClipper* clipper = nullptr;
        int parent = -1;
    };

    RenderMode renderMode_ = RenderMode::ScreenSpaceOverlay;
    int sortingOrder_ = 0;
    bool overrideSorting_ = false;
    float planeDistance_ = 100.0f;
    glm::vec2 referenceResolution_{0.0f};
    float matchWidthOrHeight_ = 0.0f;
    float scaleFactor_ = 1.0f;

    float appliedScale_ = 1.0f;
    glm::vec2 pixelSize_{0.0f};
    std::vector<DrawEntry> entries_;
    std::vector<ClipNode> clipNodes_;
    std::vector<Rect> clipRects_;
    uint64_t gatheredFrame_ = ~uint64_t(0);
    uint64_t gatheredGeneration_ = ~uint64_t(0);
    uint64_t order_ = 0; // enable order, breaks sorting ties
};

} // namespace engine
