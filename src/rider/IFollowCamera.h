#pragma once

namespace korvan {

// The follow camera as the board controller drives it: while movement is
// on, the camera is updated by the controller's substeps instead of its own
// frame update. The follow camera implements it.
class IFollowCamera {
public:
    virtual ~IFollowCamera() = default;

    virtual void SetManualUpdate(bool manual) = 0;
    virtual void UpdateCamera(float h) = 0;
};

} // namespace korvan
