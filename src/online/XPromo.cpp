/*
 * Fetches the description of a promoted game and offers it to the player as a notification that
 * opens a popup. The first call of instance() starts the chain: Load gets the document's address
 * from CloudConfig, fetches the text through the cache and passes the platform's entry to Set. Set
 * checks and stores it, then raises onUpdatedInfo, once for the texts and again when the icon
 * fetch reports back. SetupXPromoNotification ties that event and language changes to
 * RefreshXPromoNotification, which builds the note; tapping it leads to ShowOffer.
 */
#include "online/XPromo.h"
#include "engine/io/JsonLimits.h"

#include <cstdio>

#include "core/SessionTally.h"
#include "engine/base/Log.h"
#include "online/Analytics.h"
#include "online/CloudConfig.h"
#include "online/DownloadCache.h"
#include "online/Sprite.h"
#include "engine/scene/UICanvas.h"
#include "online/ZindleMessages.h"
#include "platform/OsBridge.h"
#include "ui/Translation.h"

namespace korvan {

namespace {

std::unique_ptr<XPromo>& Slot()
{
    static std::unique_ptr<XPromo> slot;
    return slot;
}

std::unique_ptr<DownloadCache>& CacheSlot()
{
    static std::unique_ptr<DownloadCache> slot;
    return slot;
}

bool tokensSubscribed = false;

bool WebAddress(const std::string& uri)
{
    return uri.rfind("http://", 0) == 0 || uri.rfind("https://", 0) == 0;
}

// A name as the screens show it: no control characters, at most 64 bytes.
std::string Shown(const std::string& text)
{
    std::string out;
    for (char c : text) {
        // The cast matters: where char is signed, bytes from 0x80 up would be negative and
        // dropped, and accented letters with them.
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f)
            continue;
        out += c;
        if (out.size() >= 64)
            break;
    }
    return out;
}

std::optional<std::time_t> ParseDate(const std::string& text)
{
    int y = 0, m = 0, d = 0;
    char tail = 0;
    // The extra character catches trailing text that the length test lets through: "2024-5-01x" is
    // 10 long but fills four fields, so it is refused.
    if (text.size() != 10 || std::sscanf(text.c_str(), "%4d-%2d-%2d%c", &y, &m, &d, &tail) != 3 || m < 1 || m > 12 ||
        d < 1 || d > 31)
        return std::nullopt;
    std::tm tm{};
    tm.tm_year = y - 1900;
    tm.tm_mon = m - 1;
    tm.tm_mday = d;
    // Lets mktime work out daylight saving. The result is local midnight at the start of that day.
    tm.tm_isdst = -1;
    const std::time_t t = std::mktime(&tm);
    if (t == static_cast<std::time_t>(-1))
        return std::nullopt;
    return t;
}

} // namespace

DownloadCache& XPromo::cache()
{
    auto& slot = CacheSlot();
    if (!slot)
        slot = DownloadCache::CreateNamed(DownloadCache::XPROMO);
    return *slot;
}

bool XPromo::HasInstance()
{
    return Slot() != nullptr;
}

XPromo& XPromo::instance()
{
    auto& slot = Slot();
    // The slot must be filled before Load, because Load's callbacks give up when HasInstance is
    // false.
    if (!slot) {
        slot = std::make_unique<XPromo>();
        cache();
        slot->Load();
    }
    return *slot;
}

void XPromo::Load()
{
    // The callbacks capture no pointer but look the instance up again, so a reply that arrives
    // after a reset does not touch a destroyed object.
    CloudConfig::GetCurrent([](std::shared_ptr<CloudConfig> config) {
        if (!config || !config->xpromoconfigUri || config->xpromoconfigUri->empty() || !HasInstance())
            return;
        cache().FetchText(*config->xpromoconfigUri, [](std::optional<std::string> text) {
            if (!text || text->empty() || !HasInstance())
                return;
            const nlohmann::json doc = engine::JsonLimits::Parse(*text);
            if (!doc.is_object() || !doc.contains(Platform))
                return;
            instance().Set(doc[Platform]);
        });
    });
}

bool XPromo::Set(const nlohmann::json& entry)
{
    if (!entry.is_object())
        return false;
    // An entry meant for a higher version is refused; one without a numeric version passes.
    if (auto v = entry.find("version"); v != entry.end() && v->is_number() && v->get<double>() > version)
        return false;
    auto text = [&](const char* key) -> std::optional<std::string> {
        auto it = entry.find(key);
        if (it == entry.end() || !it->is_string())
            return std::nullopt;
        return it->get<std::string>();
    };
    // The store link is a web address; pictures may also be packaged ("res:").
    auto web = [&](const char* key) -> std::optional<std::string> {
        std::optional<std::string> value = text(key);
        const bool picture = std::string_view(key) != "url";
        if (value && !WebAddress(*value) && !(picture && value->rfind("res:", 0) == 0)) {
            engine::Log::Warning(std::string("xpromo: refused the ") + key + " (not an http or https address)");
            // For the store link or the icon this makes the whole entry fail below. A refused
            // promo picture is merely left out, and ShowOffer uses the icon instead.
            return std::nullopt;
        }
        return value;
    };
    std::optional<std::time_t> date;
    // No date means available at once, but a date that cannot be read refuses the entry rather
    // than releasing the offer early.
    if (auto it = entry.find("available_date"); it != entry.end()) {
        date = it->is_string() ? ParseDate(it->get<std::string>()) : std::nullopt;
        if (!date)
            return false;
    }
    const std::optional<std::string> newUrl = web("url"), newGame = text("game_name"), newTag = text("analytics_tag"),
                                     newIcon = web("icon_url");
    // All the required values are tested before the first member is written, so a refused entry
    // leaves the previous offer whole.
    if (!newUrl || newUrl->empty() || !newGame || newGame->empty() || !newTag || newTag->empty() || !newIcon ||
        newIcon->empty())
        return false;
    url = newUrl;
    game = Shown(*newGame);
    analyticsTag = newTag;
    iconURL = newIcon;
    // The default applies only when the key is absent; a key with a value that is not a string
    // gives an empty text. The messages below follow the same rule.
    studio = entry.contains("studio_name") ? Shown(text("studio_name").value_or("")) : "Zindle Games";
    promoImageURL = web("promo_image_url");
    availableDate = date;
    availableMsg = entry.contains("available_msg") ? text("available_msg").value_or("") : "XXX";
    unavailableMsg = entry.contains("unavailable_msg") ? text("unavailable_msg").value_or("") : "XXX";
    // A common body replaces both messages, even when the entry also has the separate ones.
    if (entry.contains("body_msg"))
        availableMsg = unavailableMsg = text("body_msg").value_or("");
    onUpdatedInfo.Invoke();
    cache().FetchSprite(*iconURL, [](std::shared_ptr<Sprite> sprite) {
        if (!HasInstance())
            return;
        XPromo& self = instance();
        // Cleared first, so a failed fetch does not leave the previous game's icon beside the new
        // texts.
        self.xPromoSprite.reset();
        if (sprite && sprite->texture) {
            auto picture = std::make_shared<engine::UITexture>();
            picture->width = sprite->texture->width();
            picture->height = sprite->texture->height();
            picture->rgba = sprite->texture->pixels();
            UISprite out;
            out.picture = picture;
            self.xPromoSprite = out;
        }
        self.onUpdatedInfo.Invoke();
    });
    loaded = true;
    return true;
}

bool XPromo::available() const
{
    return !availableDate || *availableDate < std::time(nullptr);
}

std::optional<std::string> XPromo::FormattedBody() const
{
    std::string date;
    if (availableDate) {
        char buffer[32];
        std::tm tm{};
        // Local time, to match ParseDate: in UTC, local midnight could print as the day before.
        localtime_r(&*availableDate, &tm);
        std::strftime(buffer, sizeof buffer, "%x", &tm);
        date = buffer;
    }
    try {
        // The game's name comes first and the date second, empty when there is none. A text that
        // cannot be formatted gives nullopt, and the caller then leaves the notification as it is.
        return Translation::FormatText(Translation::Str(bodyMsg()), {game.value_or(""), date});
    } catch (const std::exception&) {
        return std::nullopt;
    }
}

void XPromo::ShowOffer(const std::string& body) const
{
    ZindleMessages::Popup popup;
    popup.head = game.value_or("");
    popup.body = body;
    popup.icon.url = promoImageURL.value_or(iconURL.value_or(""));
    popup.icon.sdf = false;
    popup.icon.color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    popup.icon.scale = 1.0f;
    popup.buttons.emplace();
    // The buttons hold copies of the tag and link, so they work even if the promotion is replaced
    // or reset while the popup is open.
    const std::string tag = analyticsTag.value_or("");
    if (available()) {
        popup.buttons->push_back({Translation::Get("startscreen.xPromotion.no"), [tag] {
                                      Analytics::NotificationOffer(tag, false);
                                  }});
        const std::string link = url.value_or("");
        popup.buttons->push_back({Translation::Get("startscreen.xPromotion.yes"), [tag, link] {
                                      Analytics::NotificationOffer(tag, true);
                                      platform::OsBridge::OpenUrl(link);
                                  }});
    } else {
        // Before the release date there is nothing to open: one button without an action, and no
        // answer is reported to the analytics.
        popup.buttons->push_back({Translation::Get("popup.okay"), nullptr});
    }
    ZindleMessages::ShowPopup(popup);
}

void XPromo::SetupXPromoNotification()
{
    XPromo& self = instance();
    // Subscribed once however often this is called; a second subscription would run each refresh
    // twice. The direct call below covers an entry that was loaded earlier.
    if (!tokensSubscribed) {
        tokensSubscribed = true;
        self.onUpdatedInfo.Subscribe([] { RefreshXPromoNotification(); });
        Translation::onUpdateTranslationTable.Subscribe([] { RefreshXPromoNotification(); });
    }
    RefreshXPromoNotification();
}

void XPromo::RefreshXPromoNotification()
{
    // HasInstance comes first because instance() would create the object and start a download.
    if (!HasInstance() || !instance().loaded)
        return;
    const XPromo& self = instance();
    std::optional<std::string> body = self.FormattedBody();
    if (!body)
        return;
    ZindleMessages::Notification note;
    note.id = NOTIFICATION_ID;
    note.title = self.game.value_or("");
    note.sub = "t9n:notification.expand";
    note.icon.url = self.iconURL.value_or("");
    note.icon.sdf = false;
    note.icon.color = engine::Color(1.0f, 1.0f, 1.0f, 1.0f);
    note.persist = false;
    // The tap shows the body as formatted now. A language change runs this method again and builds
    // a note with the new text.
    note.onTap = [text = *body] {
        SessionTally::Add("xpromo-offers");
        if (HasInstance())
            instance().ShowOffer(text);
    };
    // Asked before the note is added, since afterwards the id would be found. The tally thus
    // counts a note's appearance in the store, not each refresh of it.
    const bool existed = ZindleMessages::GetNotification(NOTIFICATION_ID) != nullptr;
    ZindleMessages::AddNotification(std::move(note));
    if (!existed)
        SessionTally::Add("xpromo-notifications");
}

void XPromo::ResetForTesting()
{
    Slot().reset();
    CacheSlot().reset();
}

} // namespace korvan
