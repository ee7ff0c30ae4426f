/*
 * Runs photo mode as two alternating states: a live view steered by the player, and a captured
 * still waiting to be shared or discarded. Enabled prepares the render target and the camera rig,
 * Update feeds input to the rig's controller, and LateUpdate keeps the rig near its target.
 * TakeShot starts a routine that renders the camera into the square target, adds the overlay,
 * reads the pixels back and writes the file. shareState and takingShot, shared by all instances,
 * gate these steps. OnDisable removes the file and releases the target, so each show starts
 * afresh.
 */
#include "screens/ScreenshotScreen.h"

#include <algorithm>
#include <exception>
#include <system_error>

#include <glm/geometric.hpp>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/input/Input.h"
#include "engine/render/Camera.h"
#include "engine/render/GLUICanvas.h"
#include "engine/render/GlRenderer.h"
#include "engine/render/Screenshot.h"
#include "engine/render/Texture.h"
#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/Engine.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/RenderSettings.h"
#include "engine/scene/Screen.h"
#include "engine/scene/Task.h"
#include "engine/scene/Transform.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/Button.h"
#include "engine/ui/Canvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RawImage.h"
#include "engine/ui/RectTransform.h"
#include "online/Analytics.h"
#include "online/CloudConfig.h"
#include "platform/Activity.h"
#include "platform/OsBridge.h"
#include "platform/Toast.h"
#include "replay/ScreenShotCameraController.h"
#include "ui/Gamepad.h"
#include "ui/RectTransformExtension.h"
#include "ui/Translation.h"

namespace korvan {

namespace {

const bool ScreenshotScreenRegistered =
    (engine::ComponentRegistry::Register<ScreenshotScreen>("ScreenshotScreen"), true);

// Only the path may be missing; root is dereferenced and must not be null.
engine::Button* ButtonAt(engine::Transform* root, std::string_view path)
{
    engine::Transform* t = root->Find(path);
    return t ? t->gameObject()->GetComponent<engine::Button>() : nullptr;
}

void Show(engine::Button* button, bool shown)
{
    if (button)
        button->gameObject()->SetActive(shown);
}

// A picture as the UI draws it (rows from the top).
std::shared_ptr<const engine::UITexture> ToUITexture(const engine::Texture& picture)
{
    auto ui = std::make_shared<engine::UITexture>();
    ui->width = picture.width();
    ui->height = picture.height();
    ui->rgba.resize(static_cast<size_t>(ui->width) * static_cast<size_t>(ui->height) * 4);
    const auto& pixels = picture.pixels();
    for (int y = 0; y < ui->height; ++y) {
        for (int x = 0; x < ui->width; ++x) {
            // The source rows count from the bottom, so they are read in reverse: in a picture
            // 1024 high, output row 0 comes from source row 1023.
            const engine::Color32& c = pixels[static_cast<size_t>((ui->height - 1 - y) * ui->width + x)];
            uint8_t* out = &ui->rgba[(static_cast<size_t>(y) * static_cast<size_t>(ui->width) + static_cast<size_t>(x)) * 4];
            out[0] = c.r;
            out[1] = c.g;
            out[2] = c.b;
            // Alpha is forced opaque, so whatever the render left in that channel cannot make the
            // preview see-through.
            out[3] = 255;
        }
    }
    // The counter outlives the call, so no two pictures converted here carry the same version
    // number.
    static uint64_t version = 0;
    ui->version = ++version;
    return ui;
}

} // namespace

ScreenshotScreen* ScreenshotScreen::instance = nullptr;
bool ScreenshotScreen::shareState = false;
bool ScreenshotScreen::takingShot = false;
std::string ScreenshotScreen::socialMediaHandle = "@zindlegames";
std::string ScreenshotScreen::webPageAddress = "https://www.zindle.example/korvan";

engine::GameObject* ScreenshotScreen::BuildRig()
{
    engine::GameObject* root = engine::GameObject::Create("ScreenshotSystem");
    // Kept inactive while the tree is put together. The controller is added last and the root
    // activated after it, when the pivot and camera it works with are already in place.
    root->SetActive(false);
    engine::GameObject* pivot = engine::GameObject::Create("Pivot");
    pivot->transform()->SetParent(root->transform(), false);
    engine::GameObject* camera = engine::GameObject::Create("Camera");
    camera->transform()->SetParent(pivot->transform(), false);
    auto* cam = camera->AddComponent<engine::Camera>();
    cam->fieldOfView = 60.0f;
    cam->farClipPlane = 400.0f;
    cam->depth = 5.0f;
    cam->clearFlags = engine::Camera::ClearFlags::SolidColor;
    cam->backgroundColor = {0.56f, 0.74f, 0.92f, 1.0f};
    // The overlay drawn over every picture (not over the preview): the
    // game's name on a band along the bottom edge.
    engine::GameObject* ortho = engine::GameObject::Create("OrthoCamera");
    ortho->transform()->SetParent(root->transform(), false);
    engine::GameObject* overlay = engine::GameObject::Create(OVERLAY_CANVAS, ortho->transform());
    overlay->AddComponent<engine::RectTransform>();
    auto* canvas = overlay->AddComponent<engine::Canvas>();
    canvas->SetReferenceResolution({1024.0f, 1024.0f});
    canvas->SetMatchWidthOrHeight(0.5f);
    canvas->SetSortingOrder(2000);
    engine::GameObject* band = engine::GameObject::Create("Band", overlay->transform());
    auto* bandRect = band->AddComponent<engine::RectTransform>();
    // Both anchors lie on the bottom edge and span its full width, so a width delta of 0 means the
    // whole width. The height is 0.1 * 1024 = 102.4 reference units, and the bottom pivot makes
    // the band grow upwards.
    bandRect->SetAnchorMin({0.0f, 0.0f});
    bandRect->SetAnchorMax({1.0f, 0.0f});
    bandRect->SetPivot({0.5f, 0.0f});
    bandRect->SetSizeDelta({0.0f, OVERLAY_BAND_HEIGHT * 1024.0f});
    bandRect->SetAnchoredPosition({0.0f, 0.0f});
    auto* bandImage = band->AddComponent<engine::Image>();
    bandImage->SetColor(OVERLAY_BAND_COLOUR);
    bandImage->SetRaycastTarget(false);
    // Hidden by default; DrawOverlay switches it on for the length of one picture, which keeps it
    // out of the live view.
    overlay->SetActive(false);
    root->AddComponent<ScreenShotCameraController>();
    root->SetActive(true);
    return root;
}

// The path must match the names BuildRig gives its objects, and a rig supplied by the scene needs
// the same layout to get an overlay.
engine::GameObject* ScreenshotScreen::overlayCanvas() const
{
    engine::Transform* t = screenshotSystem ? screenshotSystem->transform()->Find(std::string("OrthoCamera/") + OVERLAY_CANVAS)
                                            : nullptr;
    return t ? t->gameObject() : nullptr;
}

void ScreenshotScreen::DrawOverlay(engine::GlRenderer& gl)
{
    engine::GameObject* overlay = overlayCanvas();
    engine::Canvas* canvas = overlay ? overlay->GetComponent<engine::Canvas>() : nullptr;
    if (!canvas || !renderTarget)
        return;
    // Shown for this picture only: placed on the screen's canvas size, then
    // stretched over the square picture.
    overlay->SetActive(true);
    // The overlay has just been activated, so its layout is brought up to date before it is drawn.
    engine::Canvas::ForceUpdateCanvases();
    engine::GLUICanvas ui;
    const glm::vec2 size = engine::Engine::canvas().size();
    ui.SetSize(static_cast<int>(size.x), static_cast<int>(size.y));
    canvas->Draw(ui);
    gl.DrawInto(*renderTarget, [&ui](int w, int h) { ui.Draw(w, h); });
    // The drawing canvas is local to this call, so its GPU resources are given back before it goes
    // out of scope.
    ui.ReleaseGpu();
    overlay->SetActive(false);
}

ScreenShotCameraController* ScreenshotScreen::rig() const
{
    return screenshotSystem ? screenshotSystem->GetComponent<ScreenShotCameraController>() : nullptr;
}

// Null without a rig or without a controller on it, and callers take that as having no live view
// to change.
engine::Camera* ScreenshotScreen::photoCamera() const
{
    ScreenShotCameraController* controller = rig();
    return controller ? controller->cam : nullptr;
}

void ScreenshotScreen::Awake()
{
    instance = this;
    engine::Transform* root = transform();
    if (engine::Transform* rect = root->Find("Rect")) {
        previewRect = rect->gameObject()->GetComponent<engine::RectTransform>();
        if (engine::Transform* flash = rect->Find("Flash")) {
            SSRenderCameraFlash = flash->gameObject();
            // The search includes inactive objects, because the flash object is switched off
            // whenever no still is shown.
            capturedImagePreview = SSRenderCameraFlash->GetComponentInChildren<engine::RawImage>(true);
        }
    }
    backButton = ButtonAt(root, "Back");
    cameraButton = ButtonAt(root, "Buttons/Camera");
    shareButton = ButtonAt(root, "Buttons/Share");
    discardButton = ButtonAt(root, "Buttons/Discard");
    // This button gets no click action here; the screen only shows and hides it along with the
    // camera button.
    advanceButton = ButtonAt(root, "Slow");
    if (backButton)
        backButton->onClick().AddListener([this] { Back(); });
    if (cameraButton)
        cameraButton->onClick().AddListener([this] { TakeShot(); });
    if (shareButton)
        shareButton->onClick().AddListener([this] { OnShareClicked(); });
    if (discardButton)
        discardButton->onClick().AddListener([this] { Discard(); });
}

void ScreenshotScreen::OnDestroy()
{
    // Cleared only while it still points here, so a newer screen that has taken over instance
    // keeps it. The two flags are static and would otherwise outlast this object.
    if (instance == this)
        instance = nullptr;
    shareState = false;
    takingShot = false;
}

void ScreenshotScreen::Enabled()
{
    // A new target for each show; OnDisable releases it, and Capture refuses to run without one.
    renderTarget = std::make_shared<engine::RenderTexture>(PICTURE_SIZE, PICTURE_SIZE, 24);
    Show(shareButton, false);
    Show(discardButton, false);
    Show(cameraButton, true);
    Show(advanceButton, true);
    if (SSRenderCameraFlash)
        SSRenderCameraFlash->SetActive(false);
    if (!screenshotSystem)
        screenshotSystem = BuildRig();
    // Puts the rig straight onto the target, so the view does not glide in from where it was last
    // left; LateUpdate does the smooth following afterwards.
    if (target)
        screenshotSystem->transform()->SetPosition(target->position());
    screenshotSystem->SetActive(true);
    if (ScreenShotCameraController* controller = rig())
        controller->ResetCamera();
    // Comes after the rig is built, since without a photo camera this call returns at once.
    UpdateCameraRect();
}

void ScreenshotScreen::OnDisable()
{
    // Runs while the rig is still active and turns its camera back on, so a still left on screen
    // does not carry over into the next show.
    Discard();
    if (screenshotSystem)
        screenshotSystem->SetActive(false);
    if (capturedImagePreview)
        capturedImagePreview->SetImage(nullptr);
    picture.reset();
    // The picture is not kept once photo mode is left.
    const std::filesystem::path file = GetFilePath();
    std::error_code ignored;
    // The overload taking an error code does not throw, so leaving without having taken a picture,
    // when there is no file, is harmless.
    if (!file.empty())
        std::filesystem::remove(file, ignored);
    if (renderTarget)
        renderTarget->Release();
    renderTarget.reset();
    // Leaving in the middle of a shot could otherwise keep the flag set, which would block both
    // TakeShot and UpdateCameraRect on the next show.
    takingShot = false;
}

engine::Rect ScreenshotScreen::GetPreviewRect() const
{
    const engine::Canvas* canvas = previewRect ? previewRect->GetComponentInParent<engine::Canvas>(true) : nullptr;
    if (canvas)
        canvas = canvas->rootCanvas();
    // Without a canvas to measure against, the whole screen counts as the preview.
    if (!canvas)
        return {0.0f, 0.0f, static_cast<float>(engine::Screen::width()), static_cast<float>(engine::Screen::height())};
    return RectTransformExtension::GetScreenRect(*previewRect, *canvas);
}

engine::Rect ScreenshotScreen::PreviewAreaFromBottom() const
{
    // The preview's screen area is measured from the top; the camera's
    // viewport and the pointer count from the bottom. Flipped here once, the
    // live view lands in the preview area wherever the layout puts it.
    const engine::Rect r = GetPreviewRect();
    // On a screen 1920 high, an area with its top at 200 and a height of 1000 starts 1920 - 200 -
    // 1000 = 720 from the bottom.
    return {r.x, static_cast<float>(engine::Screen::height()) - r.y - r.height, r.width, r.height};
}

bool ScreenshotScreen::InputInsidePreviewRect(glm::vec2 screenPoint) const
{
    return PreviewAreaFromBottom().Contains(screenPoint);
}

void ScreenshotScreen::UpdateCameraRect()
{
    engine::Camera* cam = photoCamera();
    // During a shot the camera's viewport is left alone. TakeShotRoutine therefore has to clear
    // takingShot before it can use Discard to restore the view.
    if (takingShot || !cam)
        return;
    // At least 1, so a screen size not known yet cannot cause a division by zero below.
    const float w = static_cast<float>(std::max(1, engine::Screen::width()));
    const float h = static_cast<float>(std::max(1, engine::Screen::height()));
    // A screen shown this frame has not been laid out yet: its preview is
    // measured where the layout puts it.
    engine::Canvas::ForceUpdateCanvases();
    const engine::Rect r = PreviewAreaFromBottom();
    // The viewport is given in fractions of the screen: a preview 540 wide on a 1080 screen gets
    // 0.5. Clamping keeps each value from 0 to 1 when the preview reaches past an edge.
    cam->rect = {std::clamp(r.x / w, 0.0f, 1.0f), std::clamp(r.y / h, 0.0f, 1.0f),
                 std::clamp(r.width / w, 0.0f, 1.0f), std::clamp(r.height / h, 0.0f, 1.0f)};
}

// Share and discard are shown exactly when camera and advance are hidden, so the buttons follow
// shareState.
void ScreenshotScreen::SetButtonsReadyToShare(bool state)
{
    shareState = state;
    Show(shareButton, state);
    Show(discardButton, state);
    Show(cameraButton, !state);
    Show(advanceButton, !state);
}

// Returns to the live view from a still, and also serves leaving the screen and a failed write.
// The file stays on disk: the next shot uses the same name, and OnDisable removes it.
void ScreenshotScreen::Discard()
{
    SetButtonsReadyToShare(false);
    if (SSRenderCameraFlash)
        SSRenderCameraFlash->SetActive(false);
    shareState = false;
    if (engine::Camera* cam = photoCamera())
        cam->SetEnabled(true);
    UpdateCameraRect();
}

void ScreenshotScreen::Back()
{
    if (leave)
        leave();
}

void ScreenshotScreen::Abort()
{
    if (gameObject()->activeInHierarchy())
        Back();
}

void ScreenshotScreen::TakeShot()
{
    // The routine spans several frames, so further taps are ignored until it clears the flag.
    if (takingShot)
        return;
    takingShot = true;
    StartTask(TakeShotRoutine());
}

std::shared_ptr<engine::Texture> ScreenshotScreen::Capture()
{
    engine::Camera* cam = photoCamera();
    // Only the OpenGL renderer offers the off-screen drawing and read-back used here. With another
    // renderer the result is null, which WritePicture turns into an error message.
    auto* gl = dynamic_cast<engine::GlRenderer*>(&engine::Engine::renderer());
    if (!cam || !gl || !gl->ready() || !renderTarget)
        return nullptr;
    // The whole square target, whatever the preview's shape.
    const glm::vec4 rect = cam->rect;
    cam->rect = {0.0f, 0.0f, 1.0f, 1.0f};
    cam->SetTargetTexture(renderTarget);
    gl->RenderCamera(*cam, engine::RenderSettings::Current());
    // Drawn after the scene and before the read-back, so the band lies on top and ends up in the
    // picture.
    DrawOverlay(*gl);
    std::shared_ptr<engine::Texture> shot = gl->Read(renderTarget.get());
    // The camera goes back to drawing on the screen, in the preview's viewport saved above.
    cam->SetTargetTexture(nullptr);
    cam->rect = rect;
    return shot && shot->valid() ? shot : nullptr;
}

engine::Task ScreenshotScreen::TakeShotRoutine()
{
    picture = Capture();
    // The picture is already captured; the conversion and the file write wait two frames, with
    // takingShot still holding off another shot.
    co_await engine::NextFrame();
    co_await engine::NextFrame();
    if (picture && capturedImagePreview)
        capturedImagePreview->SetImage(ToUITexture(*picture));
    std::string error;
    const bool written = WritePicture(error);
    if (!written) {
        engine::Log::Error("photo: " + error);
        Analytics::LogException("photo: " + error, false);
        platform::android::widget::Toast::showText("Error: " + error, platform::android::widget::Toast::LENGTH_LONG);
    }
    // Has to be cleared before the Discard at the end, whose UpdateCameraRect does nothing while a
    // shot is under way.
    takingShot = false;
    // The live view stops while the still is shown in its place; Discard starts it again.
    if (engine::Camera* cam = photoCamera())
        cam->SetEnabled(false);
    if (SSRenderCameraFlash)
        SSRenderCameraFlash->SetActive(true);
    // A picture that was not written cannot be shared: the share button
    // stays off and the camera can take another.
    SetButtonsReadyToShare(written);
    // Undoes the two steps above for a failed write: the flash is hidden and the camera runs
    // again.
    if (!written)
        Discard();
}

// Each failure leaves a reason in error, which the routine logs and shows to the player.
bool ScreenshotScreen::WritePicture(std::string& error)
{
    if (!picture) {
        error = "the frame could not be captured";
        return false;
    }
    std::filesystem::path file;
    // An exception while asking the platform for the folder becomes an ordinary failure here, so
    // the routine carries on and still clears takingShot.
    try {
        file = GetFilePath();
    } catch (const std::exception& e) {
        error = e.what();
        return false;
    }
    if (file.empty()) {
        error = "no cache folder";
        return false;
    }
    return engine::Screenshot::Write(*picture, file, &error, JPEG_QUALITY);
}

std::string ScreenshotScreen::GetFileDir()
{
    // Only a non-empty answer is remembered; after an empty one the platform is asked again on the
    // next call.
    if (externalCacheDir.empty())
        externalCacheDir = platform::android::app::Activity::current().getExternalCacheDir();
    return externalCacheDir;
}

std::filesystem::path ScreenshotScreen::GetFilePath()
{
    const std::string dir = GetFileDir();
    // An empty folder has to give an empty path. Joined with the file name it would become a
    // relative path, and the callers' empty() checks would no longer notice the missing folder.
    return dir.empty() ? std::filesystem::path() : std::filesystem::path(dir) / FILE_NAME;
}

std::string ScreenshotScreen::ShareText()
{
    // The remote text wins only when it is present and not empty.
    if (std::optional<std::string> remote = CloudConfig::GetImageShareText(); remote && !remote->empty())
        return *remote;
    // The handle is joined into the pattern itself, while the tag and the address are filled in as
    // {0} and {1}.
    return Translation::FormatText("Check out my #{0} action shot! Plenty of thrills and #Wobbo spills in this epic "
                                   "game by " + socialMediaHandle + ".\n{1}",
                                   {std::string("WobboKorvan"), webPageAddress});
}

bool ScreenshotScreen::OnShareClicked()
{
    // shareState is set only after a successful write, so a click in any other state has nothing
    // to share.
    if (!shareState)
        return false;
    const std::filesystem::path file = GetFilePath();
    std::error_code ec;
    // Cache folders can be emptied by the system or the user at any time, so the file is looked
    // for again although it was written earlier.
    if (file.empty() || !std::filesystem::exists(file, ec)) {
        SetButtonsReadyToShare(false);
        return false;
    }
    return platform::OsBridge::Share("", ShareText(), file).has_value();
}

void ScreenshotScreen::Update()
{
    // The back key: the gamepad's BACK or SCREENSHOT, or the keyboard's
    // Escape where no gamepad mapping is kept.
    const bool back = Gamepad::instance
                          ? Gamepad::GetButtonDown(Gamepad::BACK) || Gamepad::GetButtonDown(Gamepad::SCREENSHOT)
                          : engine::Input::GetKeyDown(engine::KeyCode::Escape);
    if (back) {
        // Back goes one step at a time: the first press drops a waiting still, the next leaves
        // photo mode. Either way this frame's camera input is skipped.
        if (shareState)
            Discard();
        else
            Back();
        return;
    }
    CameraInput();
}

// Input sources are taken in a fixed order: a gamepad in use shuts out the rest, then a pinch,
// then one finger, then the mouse. Nothing moves while a still is shown.
void ScreenshotScreen::CameraInput()
{
    ScreenShotCameraController* controller = rig();
    if (shareState || !controller || !screenshotSystem->activeInHierarchy())
        return;
    const glm::vec2 size = GetPreviewRect().size();
    if (Gamepad::UsingGamepad()) {
        controller->Stick({Gamepad::GetAxis(Gamepad::R_JOYSTICK_X), Gamepad::GetAxis(Gamepad::R_JOYSTICK_Y)}, size);
        controller->CollisionTest();
        return;
    }
    using Phase = engine::Touch::Phase;
    const int touches = engine::Input::touchCount();
    if (touches >= 2) {
        const engine::Touch t0 = engine::Input::GetTouch(0);
        const engine::Touch t1 = engine::Input::GetTouch(1);
        // A pinch must begin with both fingers inside the preview, but once begun it goes on when
        // they slide out.
        if (controller->pinchGesture || (InputInsidePreviewRect(t0.position) && InputInsidePreviewRect(t1.position)))
            controller->Pinch(t0.position, t1.position, size);
        const auto ends = [](Phase p) { return p == Phase::Ended || p == Phase::Canceled; };
        if (ends(t0.phase) || ends(t1.phase))
            controller->EndPinch();
    } else {
        controller->EndPinch();
    }
    if (controller->pinchGesture) {
        // A pinch ends the drag, so the finger left on the screen afterwards has to begin a new
        // one.
        controller->EndDrag();
        return;
    }
    if (touches >= 1) {
        const engine::Touch t = engine::Input::GetTouch(0);
        const bool ending = t.phase == Phase::Ended || t.phase == Phase::Canceled;
        // A running drag may leave the preview and takes the finger's last position before it
        // ends. A new one starts only inside the preview, and never from a touch that is just
        // ending.
        if (controller->dragGesture) {
            controller->Drag(t.position, size);
            if (ending)
                controller->EndDrag();
        } else if (!ending && InputInsidePreviewRect(t.position)) {
            controller->Drag(t.position, size);
        }
    } else if (engine::Input::GetMouseButton(0) || engine::Input::GetMouseButton(1)) {
        // The mouse drags the view the way a finger does.
        const glm::vec2 m = engine::Input::mousePosition();
        if (controller->dragGesture || InputInsidePreviewRect(m))
            controller->Drag(m, size);
    } else {
        controller->EndDrag();
    }
    // Comes after the view has been moved, so the test sees this frame's position.
    controller->CollisionTest();
}

void ScreenshotScreen::LateUpdate()
{
    // A rig made on this show has hidden itself on its start.
    if (screenshotSystem && !screenshotSystem->activeSelf())
        screenshotSystem->SetActive(true);
    // The rig stays put while a still is shown.
    if (shareState || !target || !screenshotSystem)
        return;
    // Moves a share of the remaining gap each frame: at a rate of 1, a frame of 0.02 s closes 2
    // percent of it. Unscaled time keeps this working while game time is stopped, and the clamp to
    // 1 prevents overshooting after a long frame.
    const float t = std::clamp(engine::Time::UnscaledDeltaTime() * followRate, 0.0f, 1.0f);
    engine::Transform* xf = screenshotSystem->transform();
    xf->SetPosition(glm::mix(xf->position(), target->position(), t));
}

} // namespace korvan
