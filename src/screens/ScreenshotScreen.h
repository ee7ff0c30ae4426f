#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>

#include <glm/vec2.hpp>

#include "engine/base/Color.h"
#include "engine/render/RenderTexture.h"
#include "engine/ui/Rect.h"
#include "ui/UITweenScreen.h"

namespace engine {
class Button;
class Camera;
class GameObject;
class RawImage;
class GlRenderer;
class RectTransform;
class Texture;
class Transform;
} // namespace engine

namespace korvan {

class ScreenShotCameraController;

// Photo mode's screen: the run stands still, the photo rig orbits the rider
// (gestures inside the preview rectangle "Rect" steer it), "Buttons/Camera"
// takes a square picture, which is shown in "Rect/Flash", written as a JPEG
// into the user's own cache folder and offered to the share sheet by
// "Buttons/Share"; "Buttons/Discard" drops it and "Back" leaves photo mode.
class ScreenshotScreen : public UITweenScreen {
public:
    template <class Self>
    static void RegisterFields(engine::ComponentFields<Self>& f)
    {
        UITweenScreen::RegisterFields(f);
        f.Field("followRate", &ScreenshotScreen::followRate);
    }

    static ScreenshotScreen* instance;
    // A picture waits to be shared or discarded / a capture is under way.
    static bool shareState;
    static bool takingShot;
    // The picture's edge in pixels and its JPEG quality.
    static constexpr int PICTURE_SIZE = 1024;
    static constexpr int JPEG_QUALITY = 90;
    static constexpr const char* FILE_NAME = "korvan_photo.jpg";
    // The overlay canvas under the rig's "OrthoCamera", drawn over every
    // picture: a band of this colour along the bottom (a share of the height).
    static constexpr const char* OVERLAY_CANVAS = "Canvas";
    static constexpr float OVERLAY_BAND_HEIGHT = 0.1f;
    static constexpr engine::Color OVERLAY_BAND_COLOUR{0.95f, 0.7f, 0.47f, 1.0f};
    // The share text's parts when the remote configuration has none.
    static std::string socialMediaHandle;
    static std::string webPageAddress;

    float followRate = 1.0f;
    // The rider's middle spine, followed by the rig.
    engine::Transform* target = nullptr;
    // The photo rig; built on first show when the scene has none.
    engine::GameObject* screenshotSystem = nullptr;
    engine::GameObject* SSRenderCameraFlash = nullptr;
    engine::RawImage* capturedImagePreview = nullptr;
    engine::Button* backButton = nullptr;
    engine::Button* cameraButton = nullptr;
    engine::Button* shareButton = nullptr;
    engine::Button* discardButton = nullptr;
    engine::Button* advanceButton = nullptr;
    engine::RectTransform* previewRect = nullptr;
    engine::RenderTextureRef renderTarget;
    // The last picture taken (kept for the preview and tests).
    std::shared_ptr<engine::Texture> picture;
    // The folder the picture is written to (the user's cache folder); asked
    // of the platform once.
    std::string externalCacheDir;

    // Leaves photo mode (the run installs it).
    std::function<void()> leave;

    // A photo rig (pivot, camera behind it) ready to be shown; hidden once
    // it has started.
    static engine::GameObject* BuildRig();

    void UpdateCameraRect();
    // The preview area in screen pixels, origin at the top left, measured
    // against the canvas it is drawn on.
    engine::Rect GetPreviewRect() const;
    // The same area counted from the bottom left, as the camera's viewport
    // and the pointer count: where the live view is drawn and touches grab it.
    engine::Rect PreviewAreaFromBottom() const;
    // Whether a pointer position (from the bottom left) is in the preview.
    bool InputInsidePreviewRect(glm::vec2 screenPoint) const;
    void SetButtonsReadyToShare(bool state);
    void Discard();
    void Back();
    // Leaves photo mode, but only while the screen is shown.
    void Abort();
    void TakeShot();
    // Opens the share sheet with the picture; false when it could not.
    bool OnShareClicked();
    // The picture's file; empty when the platform has no cache folder.
    std::filesystem::path GetFilePath();
    std::string GetFileDir();
    // The share text: the remote one, or the default with the handle and the address.
    static std::string ShareText();

    void Awake() override;
    void Enabled() override;
    void OnDisable() override;
    void OnDestroy() override;
    void Update() override;
    void LateUpdate() override;

private:
    engine::Task TakeShotRoutine();
    // Renders the photo camera into the square target and reads it back;
    // null when no renderer can.
    std::shared_ptr<engine::Texture> Capture();
    // The rig's overlay canvas (none without a rig).
    engine::GameObject* overlayCanvas() const;
    // Draws the overlay canvas into the picture's render target.
    void DrawOverlay(engine::GlRenderer& gl);
    // Writes the picture; false with the reason.
    bool WritePicture(std::string& error);
    void CameraInput();
    ScreenShotCameraController* rig() const;
    engine::Camera* photoCamera() const;
};

} // namespace korvan
