#pragma once

#include <array>
#include <memory>

#include "engine/scene/Ref.h"
#include "online/ZindleMessages.h"
#include "ui/PopupDialog.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
} // namespace engine

namespace korvan {

class SdfImage;

// The modal dialog that shows a server or coded popup: header
// ("Dialog/Header/HeaderText"), body ("Dialog/Body/Text"), an optional
// picture ("Dialog/Body/Image" with "Image" and "SDFImage") and up to three
// buttons ("Dialog/Buttons/Button0..2"). Button i closes with result i + 1
// and runs its action; any other close runs the popup's abort action; its
// close action runs last either way.
class NotificationPopup : public PopupDialog {
public:
    engine::Ref<engine::Text> headerText;
    engine::Ref<engine::Text> bodyText;
    std::array<engine::Ref<engine::Button>, 3> buttons;
    engine::Ref<engine::GameObject> imageFrame;
    engine::Ref<engine::Image> image;
    engine::Ref<SdfImage> sdfImage;

    void Show(const ZindleMessages::Popup& popup);

    void Awake() override;

private:
    std::shared_ptr<ZindleMessages::Popup> shown_;
    int fetch_ = 0;
};

} // namespace korvan
