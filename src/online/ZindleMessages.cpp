/*
 * Fetches JSON documents from the configured server folders, drops those meant for another version
 * or platform, and runs the actions in their payload. An action's name picks a handler from the
 * Delegates table; the built-in ones open a link, run a deep link, store a notification or banner,
 * or show a popup. Notifications and banners are kept in static stores, and events tell listeners
 * of changes to notifications. A badly typed field throws BadDocument, which stops the document in
 * HandleDocument or, for a stored callback, is logged by Action::Callable.
 */
#include "online/ZindleMessages.h"
#include "engine/io/JsonLimits.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <stdexcept>

#include "core/SessionTally.h"
#include "engine/base/Log.h"
#include "online/CloudConfig.h"
#include "online/CloudSettings.h"
#include "online/DeepLinks.h"
#include "online/DownloadCache.h"
#include "online/Sprite.h"
#include "engine/scene/UICanvas.h"
#include "platform/ApplicationInfo.h"
#include "platform/OsBridge.h"
#include "ui/Translation.h"

namespace korvan {

engine::Event<const std::string&> ZindleMessages::onNotificationRemoved;
// Fired for a new notification as well as for a replaced one.
engine::Event<const std::string&> ZindleMessages::onNotificationUpdated;
engine::Event<const ZindleMessages::Popup&> ZindleMessages::showPopup;

namespace {

// A document field of the wrong type: its handling stops here.
struct BadDocument : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Empty until GetMessagesFromServer first needs it. Being static, the cache outlives the callback
// that starts the downloads.
std::unique_ptr<DownloadCache>& MessagesCache()
{
    static std::unique_ptr<DownloadCache> cache;
    return cache;
}

std::unique_ptr<DownloadCache>& ImagesCache()
{
    static std::unique_ptr<DownloadCache> cache;
    return cache;
}

std::map<std::string, ZindleMessages::Action::Handler>& Delegates();

// The cast to unsigned char is needed because isspace is undefined for negative values, which
// bytes above 0x7F can have.
std::string Trim(std::string_view text)
{
    size_t a = 0, b = text.size();
    while (a < b && std::isspace(static_cast<unsigned char>(text[a])))
        ++a;
    while (b > a && std::isspace(static_cast<unsigned char>(text[b - 1])))
        --b;
    return std::string(text.substr(a, b - a));
}

// Splits at commas, trims each name and drops empty ones: " a, ,b" gives "a" and "b".
std::vector<std::string> SplitNames(std::string_view list)
{
    std::vector<std::string> names;
    size_t start = 0;
    // Runs one step past the last character so that the end closes the last name just as a comma
    // would.
    for (size_t i = 0; i <= list.size(); ++i) {
        if (i == list.size() || list[i] == ',') {
            std::string name = Trim(list.substr(start, i - start));
            if (!name.empty())
                names.push_back(std::move(name));
            start = i + 1;
        }
    }
    return names;
}

// A dotted version of two to four whole parts; throws BadDocument otherwise.
std::vector<long> VersionParts(std::string_view text)
{
    std::vector<long> parts;
    size_t start = 0;
    for (size_t i = 0; i <= text.size(); ++i) {
        if (i == text.size() || text[i] == '.') {
            const std::string piece = Trim(text.substr(start, i - start));
            // Nine digits are the most that surely fit a 32-bit long, so stol can't overflow. An
            // empty piece, as in "1..2", is refused here too.
            if (piece.empty() || piece.size() > 9 || !std::all_of(piece.begin(), piece.end(), [](char c) {
                    return std::isdigit(static_cast<unsigned char>(c));
                }))
                throw BadDocument("not a version: " + std::string(text));
            parts.push_back(std::stol(piece));
            start = i + 1;
        }
    }
    if (parts.size() < 2 || parts.size() > 4)
        throw BadDocument("not a version: " + std::string(text));
    return parts;
}

// <0, 0, >0; a missing part counts lower than a present one.
int CompareVersions(const std::vector<long>& a, const std::vector<long>& b)
{
    // Parts are compared as numbers, so 1.10 is above 1.9. The shorter version is lower when all
    // shared parts agree: 1.2 is below 1.2.0, so a minimum of "1.2.0" shuts out a game of version
    // "1.2".
    for (size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
        if (i >= a.size())
            return -1;
        if (i >= b.size())
            return 1;
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return 0;
}

// Null means the key is missing, while a JSON null comes back as a pointer to a null value;
// callers treat the two differently. The pointer leads into the object and is good only as long as
// that is unchanged.
const nlohmann::ordered_json* Member(const nlohmann::ordered_json& object, const char* key)
{
    auto it = object.find(key);
    return it == object.end() ? nullptr : &*it;
}

void OpenLink(const ZindleMessages::Action& action)
{
    if (!action.data.is_object())
        return;
    // The Android address wins whenever its key is present; "url" is not tried when that value has
    // the wrong type.
    const nlohmann::ordered_json* url = Member(action.data, "url-android");
    if (!url)
        url = Member(action.data, "url");
    if (!url || !url->is_string())
        return;
    // Only web addresses: the bridge refuses anything else with a log line.
    platform::OsBridge::OpenUrl(url->get<std::string>());
}

void Deeplink(const ZindleMessages::Action& action)
{
    if (!action.data.is_object())
        return;
    const nlohmann::ordered_json* command = Member(action.data, "command");
    if (!command || !command->is_string())
        return;
    std::string path;
    if (const nlohmann::ordered_json* p = Member(action.data, "path"); p && p->is_string())
        path = p->get<std::string>();
    // Stays without a value when the document gives no argument object, which differs from an
    // empty set of arguments.
    std::optional<DeepLinks::QueryArguments> args;
    if (const nlohmann::ordered_json* a = Member(action.data, "args"); a && a->is_object()) {
        args.emplace();
        // Values that are not text are passed as their JSON form, so 5 becomes "5" and true
        // becomes "true".
        for (auto it = a->begin(); it != a->end(); ++it)
            (*args)[it.key()] = it.value().is_string() ? it.value().get<std::string>() : it.value().dump();
    }
    const std::string name = command->get<std::string>();
    // The name comes from the document, so before it is logged it is cut to 40 characters and
    // control characters become "?", which keeps the message on one line.
    if (!DeepLinks::HasHandler(name)) {
        std::string shown;
        for (char c : name.substr(0, 40))
            shown += static_cast<unsigned char>(c) < 0x20 || c == 0x7f ? '?' : c;
        engine::Log::Warning("messages: a deep link names the command \"" + shown + "\", which the game does not have");
        return;
    }
    DeepLinks::ExecuteDeeplink(name, path, args);
}

void AddNotificationAction(const ZindleMessages::Action& action)
{
    if (!action.data.is_object())
        return;
    ZindleMessages::Notification note;
    // A note without an id is dropped and not counted.
    if (note.Parse(action.data)) {
        SessionTally::Add("messages.notification");
        ZindleMessages::AddNotification(std::move(note));
    }
}

void ShowPopupAction(const ZindleMessages::Action& action)
{
    // Without a listener the popup is not even parsed, so its errors go unreported then.
    if (!action.data.is_object() || ZindleMessages::showPopup.Empty())
        return;
    ZindleMessages::Popup popup;
    if (!popup.Parse(action.data))
        throw BadDocument("a popup of the wrong form");
    ZindleMessages::ShowPopup(popup);
}

void AddBannerAction(const ZindleMessages::Action& action)
{
    if (!action.data.is_object())
        return;
    ZindleMessages::Banner banner;
    if (banner.Parse(action.data))
        ZindleMessages::AddBanner(std::move(banner));
}

// A static inside the function is built on first use, so handlers can be added even while other
// static objects are being set up.
std::map<std::string, ZindleMessages::Action::Handler>& Delegates()
{
    static std::map<std::string, ZindleMessages::Action::Handler> table = {
        {"Link", OpenLink},
        {"Deeplink", Deeplink},
        {"Notification", AddNotificationAction},
        {"Popup", ShowPopupAction},
        {"Banner", AddBannerAction},
    };
    return table;
}

// No value means the key is missing and the caller picks its own default. A null throws, and a
// value of another type gives white.
std::optional<engine::Color> ColorField(const nlohmann::ordered_json& object, const char* key)
{
    const nlohmann::ordered_json* value = Member(object, key);
    if (!value)
        return std::nullopt;
    if (value->is_null())
        throw BadDocument(std::string("a null ") + key);
    return value->is_string() ? ZindleMessages::GetColorFromHex(value->get<std::string>())
                              : engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
}

} // namespace

// ---- image, notification, popup, banner ----

bool ZindleMessages::ImageInfo::Parse(const nlohmann::ordered_json& object)
{
    // Anything but an object leaves the fields as they were and still counts as success, so the
    // caller's defaults survive.
    if (!object.is_object())
        return true;
    url.clear();
    if (const nlohmann::ordered_json* u = Member(object, "url"); u && u->is_string())
        url = u->get<std::string>();
    sdf = false;
    if (const nlohmann::ordered_json* s = Member(object, "sdf")) {
        if (!s->is_boolean())
            throw BadDocument("an image's sdf is not a boolean");
        sdf = s->get<bool>();
    }
    // From here on an image object has full scale, and white stands in for a missing color.
    color = ColorField(object, "color").value_or(engine::Color(1.0f, 1.0f, 1.0f, 1.0f));
    scale = 1.0f;
    return true;
}

// For code that has changed a held notification in place, for example through GetNotification, and
// must tell the listeners.
void ZindleMessages::Notification::OnUpdate() const
{
    onNotificationUpdated.Invoke(id);
}

std::string ZindleMessages::Notification::GetTitle() const
{
    return Translation::Str(title);
}

std::string ZindleMessages::Notification::GetSubTitle() const
{
    return Translation::Str(sub);
}

bool ZindleMessages::Notification::Parse(const nlohmann::ordered_json& object)
{
    if (!object.is_object())
        return false;
    // A missing or wrongly typed text leaves the field as it was.
    auto text = [&](const char* key, std::string& out) {
        if (const nlohmann::ordered_json* v = Member(object, key); v && v->is_string())
            out = v->get<std::string>();
    };
    text("id", id);
    text("title", title);
    text("subtitle", sub);
    // Starts invisible, with zero scale and a transparent color; ImageInfo::Parse raises the scale
    // to 1 only when the document has an image object.
    icon = ImageInfo{{}, {0.0f, 0.0f, 0.0f, 0.0f}, false, 0.0f};
    if (const nlohmann::ordered_json* image = Member(object, "image"))
        icon.Parse(*image);
    // Both callbacks follow one rule: a null throws, an object becomes a callable, and any other
    // type is ignored. The first pair spells out its type so that the list's element type can be
    // deduced.
    for (auto [key, slot] : {std::pair<const char*, std::function<void()>*>{"onTap", &onTap}, {"onDismiss", &onDismiss}}) {
        if (const nlohmann::ordered_json* v = Member(object, key)) {
            if (v->is_null())
                throw BadDocument(std::string("a null ") + key);
            if (v->is_object())
                *slot = Action::Callable(*v);
        }
    }
    autoCancel = Member(object, "autoCancel") != nullptr;
    persist = Member(object, "persist") != nullptr;
    // A document can't choose the priority; a parsed note always gets this one.
    priority = Priority::Normal;
    // The id is the key of the store, so a note without one is of no use.
    return !id.empty();
}

std::string ZindleMessages::Popup::GetHead() const
{
    return Translation::Str(head);
}

std::string ZindleMessages::Popup::GetBody() const
{
    return Translation::Str(body);
}

std::string ZindleMessages::Popup::GetButtonLabel(size_t index) const
{
    // A popup without buttons, or an index past the last one, gives an empty label.
    if (!buttons || index >= buttons->size())
        return {};
    return Translation::Str((*buttons)[index].label);
}

bool ZindleMessages::Popup::Parse(const nlohmann::ordered_json& object)
{
    if (!object.is_object())
        return false;
    if (const nlohmann::ordered_json* v = Member(object, "header"); v && v->is_string())
        head = v->get<std::string>();
    if (const nlohmann::ordered_json* v = Member(object, "body"); v && v->is_string())
        body = v->get<std::string>();
    if (const nlohmann::ordered_json* v = Member(object, "image"))
        icon.Parse(*v);
    if (const nlohmann::ordered_json* v = Member(object, "template"); v && v->is_string())
        templateName = v->get<std::string>();
    if (const nlohmann::ordered_json* v = Member(object, "buttons")) {
        if (!v->is_array())
            throw BadDocument("popup buttons are not a list");
        // Set as soon as the key holds a list, so an empty list differs from no "buttons" key at
        // all.
        buttons.emplace();
        // Three buttons are shown at most; a document may not make more.
        for (const nlohmann::ordered_json& entry : *v) {
            if (buttons->size() >= 16)
                break;
            ButtonInfo button;
            button.color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
            // An entry that is not an object still takes a place as a blank white button, so the
            // indexes that defaultBtn refers to don't shift.
            if (entry.is_object()) {
                if (const nlohmann::ordered_json* l = Member(entry, "label"); l && l->is_string())
                    button.label = l->get<std::string>();
                if (const nlohmann::ordered_json* a = Member(entry, "action"); a && a->is_object())
                    button.action = Action::Callable(*a);
                button.color = ColorField(entry, "color").value_or(button.color);
            }
            buttons->push_back(std::move(button));
        }
    }
    // Stands when the document names no default button.
    defaultBtn = -1;
    if (const nlohmann::ordered_json* v = Member(object, "defaultBtn")) {
        double number = 0.0;
        if (v->is_number())
            number = v->get<double>();
        else if (v->is_string())
            try {
                // stod reads the number at the start of the text, so "2 px" gives 2; a text
                // without one, or too large for a double, throws and is reported as BadDocument.
                number = std::stod(v->get<std::string>());
            } catch (const std::exception&) {
                throw BadDocument("defaultBtn is not a number");
            }
        else
            throw BadDocument("defaultBtn is not a number");
        // Written as a negated "less than" so that NaN, which stod can return for "nan", is
        // refused along with infinity. Whatever passes still fits int32_t after rounding.
        if (!(std::fabs(number) < 2147483647.0))
            throw BadDocument("defaultBtn is out of range");
        // In the default rounding mode halves go to the even number: 1.5 and 2.5 both give 2.
        defaultBtn = static_cast<int32_t>(std::nearbyint(number));
    }
    for (auto [key, slot] : {std::pair<const char*, std::function<void()>*>{"onAbort", &onAbort}, {"onClose", &onClose}}) {
        if (const nlohmann::ordered_json* v = Member(object, key)) {
            if (v->is_null())
                throw BadDocument(std::string("a null ") + key);
            if (v->is_object())
                *slot = Action::Callable(*v);
        }
    }
    return true;
}

bool ZindleMessages::Banner::Parse(const nlohmann::ordered_json& object)
{
    if (!object.is_object())
        return false;
    // The whole object is kept beside the parsed fields.
    data = object;
    if (const nlohmann::ordered_json* v = Member(object, "id"); v && v->is_string())
        id = v->get<std::string>();
    if (const nlohmann::ordered_json* v = Member(object, "template"); v && v->is_string())
        templateName = v->get<std::string>();
    if (const nlohmann::ordered_json* v = Member(object, "onTap"); v && v->is_object())
        action = Action::Callable(*v);
    if (const nlohmann::ordered_json* v = Member(object, "images"); v && v->is_object())
        for (auto it = v->begin(); it != v->end(); ++it) {
            ImageInfo info;
            info.Parse(it.value());
            // Entries are keyed by their name in the document. One that is not an object is stored
            // with the defaults of ImageInfo.
            images[it.key()] = info;
        }
    if (const nlohmann::ordered_json* v = Member(object, "colors"); v && v->is_object())
        for (auto it = v->begin(); it != v->end(); ++it)
            colors[it.key()] = it.value().is_string() ? GetColorFromHex(it.value().get<std::string>())
                                                      : engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    // Both are needed: without an id or a template name AddBannerAction drops the banner.
    return !id.empty() && !templateName.empty();
}

// ---- actions ----

ZindleMessages::Action::Action(const std::string& name, nlohmann::ordered_json actionData) : data(std::move(actionData))
{
    // An unknown name leaves the delegate empty and Invoke then does nothing, so a document may
    // name actions that this build lacks. The handler is copied, so the action doesn't depend on
    // the table later.
    auto& table = Delegates();
    auto it = table.find(name);
    if (it != table.end())
        actionDelegate = it->second;
}

ZindleMessages::Action::Action(const nlohmann::ordered_json& object)
{
    if (!object.is_object())
        return;
    // Each member replaces the one before, so the last key of the object is the action that
    // remains. ParseArray is the way to keep them all.
    for (auto it = object.begin(); it != object.end(); ++it)
        *this = Action(it.key(), it.value());
}

void ZindleMessages::Action::Invoke() const
{
    if (actionDelegate)
        actionDelegate(*this);
}

std::vector<ZindleMessages::Action> ZindleMessages::Action::ParseArray(const nlohmann::ordered_json& object)
{
    std::vector<Action> actions;
    if (!object.is_object())
        return actions;
    // ordered_json keeps the members in document order, and the actions run in that order.
    for (auto it = object.begin(); it != object.end(); ++it)
        actions.emplace_back(it.key(), it.value());
    return actions;
}

bool ZindleMessages::Action::AddActionDelegate(const std::string& name, Handler handler)
{
    // emplace does not overwrite, so a name already taken, a built-in one included, keeps its
    // handler and the result is false.
    return Delegates().emplace(name, std::move(handler)).second;
}

std::function<void()> ZindleMessages::Action::Callable(const nlohmann::ordered_json& object)
{
    // The action is read now and holds its own data, so the document may go away before the call.
    // The shared pointer lets copies of the callable use one action.
    auto action = std::make_shared<Action>(object);
    return [action] {
        // The callable runs long after HandleDocument and its handlers are gone, so a failing
        // handler is caught and logged here instead of throwing into the caller.
        try {
            action->Invoke();
        } catch (const std::exception& e) {
            engine::Log::Warning(std::string("messages: an action failed: ") + e.what());
        }
    };
}

// ---- the store ----

void ZindleMessages::AddNotification(Notification note)
{
    // Copied first because the note is moved away before the event needs its id.
    const std::string id = note.id;
    // A note with the same id is replaced in its place, so its position in the store stays.
    if (Notification* held = GetNotification(id))
        *held = std::move(note);
    else
        notes_.push_back(std::move(note));
    onNotificationUpdated.Invoke(id);
}

void ZindleMessages::RemoveNotification(std::string_view id)
{
    auto it = std::find_if(notes_.begin(), notes_.end(), [id](const Notification& n) { return n.id == id; });
    if (it == notes_.end())
        return;
    // Taken out of the store before any callback runs, so a callback that adds or removes
    // notifications finds the store consistent. From here on the code uses note.id, since the
    // argument may be a view of the id just moved.
    Notification note = std::move(*it);
    notes_.erase(it);
    if (note.onRemove)
        note.onRemove();
    onNotificationRemoved.Invoke(note.id);
}

// The pointer leads to the stored entry itself, so changes through it take effect at once; it must
// not be kept past a change to the store.
ZindleMessages::Notification* ZindleMessages::GetNotification(std::string_view id)
{
    auto it = std::find_if(notes_.begin(), notes_.end(), [id](const Notification& n) { return n.id == id; });
    return it == notes_.end() ? nullptr : &*it;
}

// The pointers refer to the stored entries and dangle once those are removed.
std::vector<const ZindleMessages::Notification*> ZindleMessages::GetNotifications(bool prioritize)
{
    std::vector<const Notification*> out;
    for (const Notification& n : notes_)
        out.push_back(&n);
    if (prioritize)
        std::stable_sort(out.begin(), out.end(),
                         [](const Notification* a, const Notification* b) { return a->priority > b->priority; });
    return out;
}

void ZindleMessages::ShowPopup(const Popup& popup)
{
    if (!showPopup.Empty())
        showPopup.Invoke(popup);
}

void ZindleMessages::AddBanner(Banner banner)
{
    std::string id = banner.id;
    // A banner with the same id replaces the held one. The id is copied first, as a key that
    // doesn't depend on the banner being moved.
    banners_[id] = std::move(banner);
}

// Reads red, green, blue and, with eight digits, alpha, with or without a leading "0x". "FF8000"
// gives 1, 128 / 255 = 0.502 and 0, with alpha 1. Text with any other character, such as "#",
// gives white.
engine::Color ZindleMessages::GetColorFromHex(std::string_view text)
{
    const engine::Color white(1.0f, 1.0f, 1.0f, 1.0f);
    if (text.substr(0, 2) == "0x")
        text.remove_prefix(2);
    const std::string digits = Trim(text);
    // Eight hex digits fill 32 bits exactly, so the conversion below can't overflow.
    if (digits.empty() || digits.size() > 8)
        return white;
    for (char c : digits)
        if (!std::isxdigit(static_cast<unsigned char>(c)))
            return white;
    const uint32_t value = static_cast<uint32_t>(std::stoul(digits, nullptr, 16));
    auto byte = [value](int shift) { return static_cast<float>((value >> shift) & 0xff) / 255.0f; };
    if (text.size() == 8)
        return {byte(24), byte(16), byte(8), byte(0)};
    return {byte(16), byte(8), byte(0), 1.0f};
}

// Created on first use and then kept, so all sprite requests share one cache.
DownloadCache& ZindleMessages::imageCache()
{
    auto& cache = ImagesCache();
    if (!cache)
        cache = DownloadCache::CreateNamed(DownloadCache::IMAGES);
    return *cache;
}

void ZindleMessages::FetchUISprite(const std::string& url, std::function<void(std::optional<UISprite>)> reply)
{
    if (url.empty()) {
        // With no address the reply comes at once, before this function returns, so the caller
        // must be ready for it.
        reply(std::nullopt);
        return;
    }
    imageCache().FetchSprite(url, [reply](std::shared_ptr<Sprite> sprite) {
        // A failed download and a sprite without a texture look the same to the caller.
        if (!sprite || !sprite->texture) {
            reply(std::nullopt);
            return;
        }
        auto picture = std::make_shared<engine::UITexture>();
        picture->width = sprite->texture->width();
        picture->height = sprite->texture->height();
        picture->rgba = sprite->texture->pixels();
        UISprite out;
        out.picture = picture;
        reply(out);
    });
}

// ---- server documents ----

std::vector<std::string> ZindleMessages::DocumentAddresses(const std::optional<std::string>& localFolder,
                                                           const std::optional<std::string>& globalFolder,
                                                           std::string_view localNames, std::string_view globalNames)
{
    std::vector<std::string> addresses;
    auto add = [&](const std::optional<std::string>& folder, std::string_view names) {
        // A folder that is not configured adds no addresses, so either group can be switched off
        // alone.
        if (!folder || folder->empty())
            return;
        std::string base = *folder;
        // Trailing slashes go so that exactly one joins folder and name: "msgs//" with "default,
        // sale" gives "msgs/default.json" and "msgs/sale.json".
        while (!base.empty() && base.back() == '/')
            base.pop_back();
        // A name is one file of the folder: escaped, it cannot climb out of
        // it or add a query.
        for (const std::string& name : SplitNames(names))
            addresses.push_back(base + "/" + CloudConfig::EscapeDataString(name) + ".json");
    };
    // Local documents come before global ones in the list, and so are requested first.
    add(localFolder, localNames);
    add(globalFolder, globalNames);
    return addresses;
}

// True only when all checks passed and every action ran without throwing. Actions that ran before
// a failure are not undone.
bool ZindleMessages::HandleDocument(const std::optional<std::string>& text)
{
    if (!text || text->empty())
        return false;
    const nlohmann::ordered_json document = engine::JsonLimits::Parse<nlohmann::ordered_json>(*text);
    if (!document.is_object())
        return false;
    try {
        // Read even when the document sets no limits, so a game version that is not two to four
        // numbers stops every document.
        const std::vector<long> ours = VersionParts(platform::ApplicationInfo::Version());
        // Both limits are inclusive, and a missing or null one does not restrict. Any other type
        // than text throws and is logged.
        if (const nlohmann::ordered_json* min = Member(document, "minimum-version"); min && !min->is_null()) {
            if (!min->is_string())
                throw BadDocument("minimum-version is not a text");
            if (CompareVersions(ours, VersionParts(min->get<std::string>())) < 0)
                return false;
        }
        if (const nlohmann::ordered_json* max = Member(document, "maximum-version"); max && !max->is_null()) {
            if (!max->is_string())
                throw BadDocument("maximum-version is not a text");
            if (CompareVersions(ours, VersionParts(max->get<std::string>())) > 0)
                return false;
        }
        // Without this key, or with null, the document is for all platforms; an empty list matches
        // none.
        if (const nlohmann::ordered_json* platforms = Member(document, "platforms"); platforms && !platforms->is_null()) {
            if (!platforms->is_string())
                return false;
            bool ours = false;
            for (std::string name : SplitNames(platforms->get<std::string>())) {
                // Only the document's names are lowered, so CloudConfig::PLATFORM has to be lower
                // case for a match.
                std::transform(name.begin(), name.end(), name.begin(),
                               [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
                ours = ours || name == CloudConfig::PLATFORM;
            }
            if (!ours)
                return false;
        }
        const nlohmann::ordered_json* payload = Member(document, "payload");
        if (!payload || payload->is_null() || !payload->is_array())
            return false;
        // All messages are checked before the first action runs, so a payload with one wrong entry
        // has no effect at all.
        for (const nlohmann::ordered_json& message : *payload)
            if (!message.is_object())
                return false;
        for (const nlohmann::ordered_json& message : *payload)
            for (const Action& action : Action::ParseArray(message))
                action.Invoke();
    } catch (const BadDocument& e) {
        engine::Log::Warning(std::string("messages: a document stopped: ") + e.what());
        return false;
    } catch (const std::exception& e) {
        engine::Log::Warning(std::string("messages: a document stopped: ") + e.what());
        return false;
    }
    return true;
}

void ZindleMessages::GetMessagesFromServer()
{
    // The work continues in the callback once the configuration is there; without one nothing is
    // fetched.
    CloudConfig::GetCurrent([](std::shared_ptr<CloudConfig> config) {
        if (!config)
            return;
        const std::vector<std::string> addresses = DocumentAddresses(
            config->messagesLocalFolderUri, config->messagesGlobalFolderUri,
            CloudSettings::GetString("messages", "default"), CloudSettings::GetString("messages-global", "default"));
        if (addresses.empty())
            return;
        auto& cache = MessagesCache();
        if (!cache)
            cache = DownloadCache::CreateNamed(DownloadCache::MESSAGES);
        for (const std::string& address : addresses)
            cache->FetchText(address, [](std::optional<std::string> text) { HandleDocument(text); });
    });
}

// Clears the stores without calling onRemove or firing events. Caches, listeners and added action
// handlers stay.
void ZindleMessages::ResetForTesting()
{
    notes_.clear();
    banners_.clear();
}

} // namespace korvan
