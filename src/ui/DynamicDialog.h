#pragma once

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "engine/scene/Ref.h"
#include "ui/UISprite.h"

namespace engine {
class Button;
class GameObject;
class Image;
class Text;
class Transform;
} // namespace engine

namespace korvan {

class PopupDialog;
class SdfImage;

// Fills one popup laid out by a fixed child structure at run time: a
// header, a message, an optional image (plain or distance field) and one
// button per option text; the result is the index of the pressed option
// (each option button i calls DismissWithResult(i)), or the popup's
// dismissIdx on Back. Layout under the popup object: "Dialog/Header"
// (optional), "Dialog/Content/Text" (optional), "Dialog/Content/ImageField"
// (optional, with "Image" and "SDF") and "Dialog/Options" with the buttons,
// each with a text and optionally its own "ImageField".
class DynamicDialog {
public:
    // One image slot: the plain and the distance-field image show the same
    // picture, exactly one of them enabled.
    class ImageField {
    public:
        ImageField() = default;
        explicit ImageField(engine::Transform* slot);
        void Set(const std::optional<UISprite>& sprite, float scale, bool isSdf);
        void Clear();
        engine::GameObject* obj() const { return obj_.Get(); }

    private:
        engine::Ref<engine::GameObject> obj_;
        engine::Ref<engine::Image> img_;
        engine::Ref<SdfImage> sdf_;
    };

    // A server or coded popup, texts already translated by its owner: the
    // online services map their messages onto it.
    struct Popup {
        struct Icon {
            std::string url;
            std::optional<UISprite> image;
            float scale = 1.0f;
            bool sdf = false;
        };
        struct Button {
            std::string label; // may carry "t9n:"
            std::function<void()> action;
            bool hasImage = false;
            std::string imageUrl;
            bool sdf = false;
        };
        std::string head;
        std::string body;
        Icon icon;
        std::optional<std::vector<Button>> buttons;
        std::function<void()> onAbort;
        std::function<void()> onClose;
    };

    // Fetches a picture by address (the server-message image cache); the
    // reply may come later, empty when it could not be had.
    static std::function<void(const std::string& url, std::function<void(std::optional<UISprite>)> reply)> fetchSprite;

    explicit DynamicDialog(engine::Transform* popup);
    DynamicDialog(const DynamicDialog&) = delete;
    DynamicDialog& operator=(const DynamicDialog&) = delete;

    void Show(const std::string& header, const std::string& message, const std::optional<UISprite>& image, bool sdf,
              std::function<void(int)> result, const std::vector<std::string>& options);
    void Show(const std::string& header, const std::string& message, std::function<void(int)> result,
              const std::vector<std::string>& options);
    void Show(const Popup& popup, std::function<void(int)> onClosedCallback = nullptr);
    void Hide(int result);
    bool active() const;

    PopupDialog* popupDialog() const { return popupDialog_.Get(); }
    size_t buttonCount() const { return buttonBtns_.size(); }
    engine::GameObject* buttonObject(size_t i) const;
    engine::Text* buttonText(size_t i) const;
    engine::GameObject* headerObject() const { return headerObj_.Get(); }
    engine::Text* headerText() const { return headerTxt_.Get(); }
    engine::Text* messageText() const { return messageText_.Get(); }
    ImageField& messageImage() { return messageImg_; }
    std::optional<ImageField>& buttonImage(size_t i) { return buttonImgs_[i]; }

private:
    engine::Ref<PopupDialog> popupDialog_;
    engine::Ref<engine::Text> messageText_;
    engine::Ref<engine::Text> headerTxt_;
    ImageField messageImg_;
    engine::Ref<engine::GameObject> headerObj_;
    std::vector<engine::Ref<engine::GameObject>> buttonObjs_;
    std::vector<engine::Ref<engine::Text>> buttonTxts_;
    std::vector<engine::Ref<engine::Button>> buttonBtns_;
    std::vector<std::optional<ImageField>> buttonImgs_;
    // Pictures that arrive after the dialog is gone are dropped.
    std::shared_ptr<bool> alive_ = std::make_shared<bool>(true);
};

} // namespace korvan
