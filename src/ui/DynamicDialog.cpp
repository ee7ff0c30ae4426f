/*
 * Fills a popup's existing header, message, picture and buttons, and shows it through its
 * PopupDialog. The constructor finds the parts by child name and wires each button to dismiss with
 * its own index. The Show overloads end in the one that writes the texts and opens the popup; the
 * Popup version also wraps the popup's actions into the result handler and then sets pictures,
 * which may arrive later through fetchSprite. Parts that were not found stay null and are skipped.
 */
#include "ui/DynamicDialog.h"

#include <memory>

#include "engine/scene/GameObject.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/PopupDialog.h"
#include "ui/SdfImage.h"
#include "ui/Translation.h"

namespace korvan {

// While this is empty, pictures given by address are not requested and their slots stay hidden.
std::function<void(const std::string&, std::function<void(std::optional<UISprite>)>)> DynamicDialog::fetchSprite;

DynamicDialog::ImageField::ImageField(engine::Transform* slot)
{
    if (!slot)
        return;
    obj_ = slot->gameObject();
    if (engine::Transform* image = slot->Find("Image")) {
        // The plain image of that child (not a distance-field one).
        for (engine::Image* candidate : image->gameObject()->GetComponents<engine::Image>()) {
            // SdfImage is itself an Image, so the component search returns it too and it has to be
            // skipped here.
            if (!dynamic_cast<SdfImage*>(candidate)) {
                img_ = candidate;
                break;
            }
        }
    }
    if (engine::Transform* sdf = slot->Find("SDF"))
        sdf_ = sdf->gameObject()->GetComponent<SdfImage>();
    // The slot starts hidden, whatever state the scene left it in.
    Clear();
}

// Both images receive the sprite and scale, but isSdf decides which one is enabled, so only one of
// them draws. A missing or empty sprite hides the whole slot and still applies the scale.
void DynamicDialog::ImageField::Set(const std::optional<UISprite>& sprite, float scale, bool isSdf)
{
    engine::GameObject* obj = obj_.Get();
    if (!obj)
        return;
    const glm::vec3 s(scale);
    if (!sprite || sprite->empty()) {
        obj->SetActive(false);
        if (img_)
            img_->transform()->SetLocalScale(s);
        if (sdf_)
            sdf_->transform()->SetLocalScale(s);
        return;
    }
    if (img_) {
        img_->SetEnabled(!isSdf);
        sprite->ApplyTo(*img_);
        img_->transform()->SetLocalScale(s);
    }
    if (sdf_) {
        sdf_->SetEnabled(isSdf);
        sprite->ApplyTo(*sdf_);
        sdf_->transform()->SetLocalScale(s);
    }
    obj->SetActive(true);
}

void DynamicDialog::ImageField::Clear()
{
    // With no sprite, Set takes its hiding branch, so the last argument has no effect and only the
    // scale of 1 is applied.
    if (obj_)
        Set(std::nullopt, 1.0f, true);
}

namespace {

engine::Text* FirstText(engine::Transform* node)
{
    return node ? node->gameObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
}

} // namespace

// Expects a "Dialog" child holding "Header", "Content/Text", "Content/ImageField" and "Options";
// renaming one in the scene silently drops that part from the dialog.
DynamicDialog::DynamicDialog(engine::Transform* popup)
{
    if (!popup)
        return;
    popupDialog_ = popup->gameObject()->GetComponent<PopupDialog>();
    engine::Transform* dialog = popup->Find("Dialog");
    if (!dialog)
        return;
    if (engine::Transform* header = dialog->Find("Header")) {
        headerObj_ = header->gameObject();
        headerTxt_ = FirstText(header);
    }
    if (engine::Transform* text = dialog->Find("Content/Text"))
        messageText_ = text->gameObject()->GetComponent<engine::Text>();
    messageImg_ = ImageField(dialog->Find("Content/ImageField"));
    if (engine::Transform* options = dialog->Find("Options")) {
        // The buttons whose own objects are active (the popup itself is
        // usually hidden when the dialog is made).
        for (engine::Button* button : options->gameObject()->GetComponentsInChildren<engine::Button>(true)) {
            if (!button->gameObject()->activeSelf())
                continue;
            // Option i closes the popup with result i.
            const int index = static_cast<int>(buttonBtns_.size());
            engine::Ref<PopupDialog> popupRef = popupDialog_;
            // The listener holds a checked reference to the popup rather than this object, so a
            // click does not depend on the DynamicDialog still existing.
            button->onClick().AddListener([popupRef, index] {
                if (PopupDialog* p = popupRef.Get())
                    p->DismissWithResult(index);
            });
            buttonBtns_.emplace_back(button);
            buttonTxts_.emplace_back(FirstText(button->transform()));
            buttonObjs_.emplace_back(button->gameObject());
            engine::Transform* slot = button->transform()->Find("ImageField");
            // A button without a slot still adds an entry, since the four button lists are read
            // with the same index.
            buttonImgs_.push_back(slot ? std::optional<ImageField>(ImageField(slot)) : std::nullopt);
        }
    }
}

engine::GameObject* DynamicDialog::buttonObject(size_t i) const
{
    return i < buttonObjs_.size() ? buttonObjs_[i].Get() : nullptr;
}

engine::Text* DynamicDialog::buttonText(size_t i) const
{
    return i < buttonTxts_.size() ? buttonTxts_[i].Get() : nullptr;
}

void DynamicDialog::Show(const std::string& header, const std::string& message, const std::optional<UISprite>& image,
                         bool sdf, std::function<void(int)> result, const std::vector<std::string>& options)
{
    if (engine::GameObject* h = headerObj_.Get()) {
        h->SetActive(!header.empty());
        if (headerTxt_)
            headerTxt_->SetText(header);
    }
    if (messageText_)
        messageText_->SetText(message);
    messageImg_.Set(image, 1.0f, sdf);
    // With three buttons and two options, the third button is hidden; options beyond the number of
    // buttons are ignored. Pictures from an earlier showing are cleared as well.
    for (size_t i = 0; i < buttonBtns_.size(); ++i) {
        const bool shown = i < options.size();
        if (shown && buttonTxts_[i])
            buttonTxts_[i]->SetText(options[i]);
        if (buttonObjs_[i])
            buttonObjs_[i]->SetActive(shown);
        if (buttonImgs_[i])
            buttonImgs_[i]->Clear();
    }
    // Opened last, once the texts and button states are in place.
    if (popupDialog_)
        popupDialog_->Show(std::move(result));
}

void DynamicDialog::Show(const std::string& header, const std::string& message, std::function<void(int)> result,
                         const std::vector<std::string>& options)
{
    Show(header, message, std::nullopt, false, std::move(result), options);
}

void DynamicDialog::Show(const Popup& popup, std::function<void(int)> onClosedCallback)
{
    std::vector<std::string> options;
    if (popup.buttons) {
        for (const auto& button : *popup.buttons)
            options.push_back(Translation::Str(button.label));
    }
    // The handler keeps what it runs: the popup's own actions.
    auto actions = std::make_shared<Popup>(popup);
    auto handler = [actions, onClosedCallback](int res) {
        const auto& buttons = actions->buttons;
        // With two buttons, results 0 and 1 run their button's action. A result such as -1 or 2,
        // or a button without an action, runs onAbort instead. In either case onClose follows, and
        // the caller's callback comes last with the raw result.
        if (buttons && res >= 0 && static_cast<size_t>(res) < buttons->size() && (*buttons)[static_cast<size_t>(res)].action)
            (*buttons)[static_cast<size_t>(res)].action();
        else if (actions->onAbort)
            actions->onAbort();
        if (actions->onClose)
            actions->onClose();
        if (onClosedCallback)
            onClosedCallback(res);
    };
    // No picture is passed here, so the message slot is hidden until the code below fills it.
    Show(popup.head, popup.body, std::nullopt, popup.icon.sdf, handler, options);

    // The message picture: given, or fetched by address.
    if (popup.icon.url.empty()) {
        if (popup.icon.image && !popup.icon.image->empty())
            messageImg_.Set(popup.icon.image, popup.icon.scale, popup.icon.sdf);
        else
            messageImg_.Clear();
    } else if (fetchSprite) {
        // The sprite may arrive after this dialog is destroyed. The callback holds a plain pointer
        // into this object, so it first checks that alive_ has not expired.
        std::weak_ptr<bool> alive = alive_;
        ImageField* field = &messageImg_;
        const float scale = popup.icon.scale;
        const bool sdf = popup.icon.sdf;
        fetchSprite(popup.icon.url, [alive, field, scale, sdf](std::optional<UISprite> sprite) {
            if (!alive.expired())
                field->Set(sprite, scale, sdf);
        });
    }

    // The buttons' pictures.
    if (!popup.buttons || options.empty())
        return;
    const auto& buttons = *popup.buttons;
    // Stops at the shorter list, since a popup may describe more buttons than the dialog has.
    for (size_t i = 0; i < buttons.size() && i < buttonBtns_.size(); ++i) {
        // Buttons skipped here already had their slot cleared by the Show call above.
        if (!buttonImgs_[i] || !buttons[i].hasImage)
            continue;
        if (buttons[i].imageUrl.empty()) {
            buttonImgs_[i]->Clear();
        } else if (fetchSprite) {
            std::weak_ptr<bool> alive = alive_;
            // The pointer into the list stays valid because only the constructor adds entries.
            ImageField* field = &*buttonImgs_[i];
            const bool sdf = buttons[i].sdf;
            fetchSprite(buttons[i].imageUrl, [alive, field, sdf](std::optional<UISprite> sprite) {
                if (!alive.expired())
                    field->Set(sprite, 1.0f, sdf);
            });
        }
    }
}

void DynamicDialog::Hide(int result)
{
    // Takes the same route as a button press, so a result matching a button's index counts as
    // choosing that button.
    if (popupDialog_)
        popupDialog_->DismissWithResult(result);
}

bool DynamicDialog::active() const
{
    // Tests the popup's own active flag, which says nothing about whether its parents are active.
    return popupDialog_ && popupDialog_->gameObject()->activeSelf();
}

} // namespace korvan
