#include <gtest/gtest.h>

#include "engine/physics/PhysicsTestSupport.h"
#include "engine/render/Camera.h"
#include "replay/ScreenShotCameraController.h"

namespace korvan {
namespace {

// A rig at the origin: the pivot and its camera (field of view 60).
class ScreenShotCameraControllerTest : public physicstest::PhysicsFixture {
protected:
    void SetUp() override
    {
        PhysicsFixture::SetUp();
        rig = engine::GameObject::Create("ScreenshotSystem");
        rig->SetActive(false);
        engine::GameObject* pivot = engine::GameObject::Create("Pivot");
        pivot->transform()->SetParent(rig->transform(), false);
        engine::GameObject* camera = engine::GameObject::Create("Camera");
        camera->transform()->SetParent(pivot->transform(), false);
        camera->AddComponent<engine::Camera>()->fieldOfView = 60.0f;
        controller = rig->AddComponent<ScreenShotCameraController>();
        rig->SetActive(true);
    }

    engine::GameObject* rig = nullptr;
    ScreenShotCameraController* controller = nullptr;
    const glm::vec2 preview{800.0f, 800.0f};
};

TEST_F(ScreenShotCameraControllerTest, GesturesOrbitZoomRollAndPanWithinTheirLimits)
{
    ASSERT_EQ(ScreenShotCameraController::Instance, controller);
    EXPECT_EQ(ScreenShotCameraController::camXForm->localPosition(), glm::vec3(0.0f, 0.25f, -8.0f));

    // A drag across the whole preview width turns half around; down is clamped to 90.
    controller->Drag({0, 400}, preview);
    controller->Drag({800, 400}, preview);
    EXPECT_FLOAT_EQ(controller->yaw, 180.0f);
    controller->Drag({800, 4000}, preview);
    EXPECT_FLOAT_EQ(controller->pitch, -90.0f);
    controller->EndDrag();
    controller->ResetCamera();

    // Fingers too close start nothing; spread to twice the span halves the view.
    controller->Pinch({400, 400}, {410, 400}, preview);
    EXPECT_FALSE(controller->pinchGesture);
    controller->Pinch({300, 400}, {500, 400}, preview);
    ASSERT_TRUE(controller->pinchGesture);
    controller->Pinch({200, 400}, {600, 400}, preview);
    EXPECT_FLOAT_EQ(controller->cam->fieldOfView, 30.0f);
    controller->Pinch({0, 400}, {800, 400}, preview);
    EXPECT_FLOAT_EQ(controller->cam->fieldOfView, 25.0f) << "the narrowest view";
    // Turning the fingers a quarter turn rolls by 90 degrees.
    controller->Pinch({400, 300}, {400, 500}, preview);
    EXPECT_NEAR(std::abs(controller->roll), 90.0f, 1e-3f);
    // Moving both fingers far pans no further than 0.4 of the view.
    controller->Pinch({400, 3000}, {400, 3200}, preview);
    const float f = controller->cam->fieldOfView;
    EXPECT_FLOAT_EQ(controller->camPanEuler.x, 0.4f * f);
    controller->EndPinch();
    controller->ResetCamera();
    EXPECT_EQ(controller->cam->fieldOfView, 60.0f);
    EXPECT_EQ(controller->roll, 0.0f);

    // The stick below its dead zone moves nothing.
    controller->Stick({0.1f, 0.1f}, preview);
    EXPECT_EQ(controller->yaw, 0.0f);
}

TEST_F(ScreenShotCameraControllerTest, TheCameraStopsShortOfAWallBehindThePivot)
{
    controller->CollisionTest();
    EXPECT_FLOAT_EQ(ScreenShotCameraController::camXForm->localPosition().z, -8.0f);
    Box("Wall", {0.0f, 0.0f, -5.5f}, {10.0f, 10.0f, 1.0f});
    Step();
    controller->CollisionTest();
    EXPECT_NEAR(ScreenShotCameraController::camXForm->localPosition().z, -4.0f, 1e-3f) << "5 to the wall, 1 kept";
}

} // namespace
} // namespace korvan
