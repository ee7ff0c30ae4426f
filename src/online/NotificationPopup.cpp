/*
 * Fills a dialog from a popup description and turns its close result into the popup's callbacks.
 * Awake finds the widgets by path and gives each button a result number. Show copies the popup,
 * sets texts and buttons, starts an optional picture fetch and opens the base dialog with a
 * callback that picks the action from the result. The picture may arrive long after opening, so a
 * fetch counter ties it to the popup that asked for it.
 */
#include "online/NotificationPopup.h"

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Transform.h"
#include "engine/ui/Button.h"
#include "engine/ui/Image.h"
#include "engine/ui/Text.h"
#include "ui/SdfImage.h"

namespace korvan {

namespace {
const bool NotificationPopupRegistered =
    (engine::ComponentRegistry::Register<NotificationPopup>("NotificationPopup"), true);

// Gives null for a missing root, path or component, so a layout may leave parts out; users of the
// result check it.
template <typename T>
T* At(engine::Transform* root, std::string_view path)
{
    engine::Transform* t = root ? root->Find(path) : nullptr;
    return t ? t->gameObject()->GetComponent<T>() : nullptr;
}

engine::Text* FirstText(engine::Transform* root)
{
    return root ? root->gameObject()->GetComponentInChildren<engine::Text>(true) : nullptr;
}
} // namespace

void NotificationPopup::Awake()
{
    PopupDialog::Awake();
    engine::Transform* root = transform();
    headerText = At<engine::Text>(root, "Dialog/Header/HeaderText");
    bodyText = FirstText(root->Find("Dialog/Body/Text"));
    if (engine::Transform* frame = root->Find("Dialog/Body/Image")) {
        imageFrame = frame->gameObject();
        image = At<engine::Image>(frame, "Image");
        sdfImage = At<SdfImage>(frame, "SDFImage");
    }
    for (int i = 0; i < 3; ++i) {
        buttons[static_cast<size_t>(i)] = At<engine::Button>(root, "Dialog/Buttons/Button" + std::to_string(i));
        // Results start at 1, which keeps 0 and below for closes that no button caused.
        if (engine::Button* b = buttons[static_cast<size_t>(i)].Get())
            b->onClick().AddListener([this, i] { DismissWithResult(i + 1); });
    }
}

void NotificationPopup::Show(const ZindleMessages::Popup& popup)
{
    // The close callback shares this copy, so the actions outlive the caller's popup and a later
    // Show that replaces shown_.
    auto shown = std::make_shared<ZindleMessages::Popup>(popup);
    shown_ = shown;
    // Activated before the widgets are used, since a dialog hidden since its creation finds them
    // in Awake only now.
    gameObject()->SetActive(true);
    if (headerText)
        headerText->SetText(popup.GetHead());
    if (bodyText)
        bodyText->SetText(popup.GetBody());
    // The first button is the fallback; the popup's default replaces it only if that button exists
    // and has a label.
    firstSelected = buttons[0];
    for (size_t i = 0; i < buttons.size(); ++i) {
        engine::Button* button = buttons[i].Get();
        if (!button)
            continue;
        const std::string label = popup.GetButtonLabel(i);
        button->gameObject()->SetActive(!label.empty());
        if (engine::Text* t = FirstText(button->transform()))
            t->SetText(label);
        if (!label.empty() && static_cast<int32_t>(i) == popup.defaultBtn)
            firstSelected = buttons[i];
    }
    // Without a picture the text has the body to itself.
    if (imageFrame)
        imageFrame->SetActive(false);
    // Counted even for a popup without a picture, so that a late picture of the previous popup is
    // ignored.
    const int fetch = ++fetch_;
    if (!popup.icon.url.empty()) {
        engine::Ref<NotificationPopup> self(this);
        const bool sdf = popup.icon.sdf;
        const engine::Color color = popup.icon.color;
        ZindleMessages::FetchUISprite(popup.icon.url, [self, fetch, sdf, color](std::optional<UISprite> sprite) {
            NotificationPopup* p = self.Get();
            if (!p || !sprite || p->fetch_ != fetch)
                return;
            // A distance-field picture needs its own widget; without one the plain image takes it.
            // Just the chosen widget stays enabled.
            engine::Image* target = sdf && p->sdfImage ? static_cast<engine::Image*>(p->sdfImage.Get()) : p->image.Get();
            if (p->image)
                p->image->SetEnabled(target == p->image.Get());
            if (p->sdfImage)
                p->sdfImage->SetEnabled(target == p->sdfImage.Get());
            if (target) {
                sprite->ApplyTo(*target);
                target->SetColor(color);
            }
            // The frame appears only now, so a failed fetch leaves the text alone in the body.
            if (p->imageFrame)
                p->imageFrame->SetActive(true);
        });
    }
    PopupDialog::Show([shown](int result) {
        const auto& list = shown->buttons;
        // Result 2 picks list entry 1. A result beyond the list, or a popup without a list, counts
        // as an abort, whereas a listed button with no action does not.
        if (result > 0 && list && static_cast<size_t>(result) <= list->size()) {
            if (auto action = (*list)[static_cast<size_t>(result - 1)].action)
                action();
        } else if (shown->onAbort) {
            shown->onAbort();
        }
        if (shown->onClose)
            shown->onClose();
    });
}

} // namespace korvan
