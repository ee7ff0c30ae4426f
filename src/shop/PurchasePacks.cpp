/*
 * Keeps the registry of purchase packs, filled from two sources: signed documents from the cache,
 * read by ParsePack, and packaged assets, read by BuildPack. Both end in AddPack, which keeps
 * packs in order of registration and indexes them by the items they contain. The first pack with a
 * product ID wins, so the order of loading decides between duplicates. LoadAllFromCache empties
 * the registry first, so it has to run before LoadAllFromResources if both sets are wanted.
 */
#include "shop/PurchasePacks.h"

#include <algorithm>

#include <nlohmann/json.hpp>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace korvan {

engine::Hook<std::optional<std::string>(std::string_view)> PurchasePacks::verify;
engine::Hook<std::vector<std::string>()> PurchasePacks::cachedTexts;
engine::Hook<void(std::string_view, std::string_view)> PurchasePacks::writeCache;
engine::Hook<std::string(std::string_view)> PurchasePacks::translate;
std::vector<std::pair<std::string, PurchasePacks::PackRef>> PurchasePacks::packs_;
// The transparent comparator lets lookups use a string_view without building a string.
std::map<std::string, std::vector<std::pair<std::string, PurchasePacks::PackRef>>, std::less<>>
    PurchasePacks::itemsInPacks_;
// Built on demand by GetAllPacks and dropped whenever the registry changes.
std::optional<std::vector<PurchasePacks::PackRef>> PurchasePacks::cachedList_;

namespace {

using json = nlohmann::json;

// Contained ids kept per pack (a document cannot make the registry hold more).
constexpr size_t MAX_ITEMS = 256;

std::optional<engine::UtcDateTime> FromFileTime(const json& value)
{
    if (!value.is_number_integer())
        return std::nullopt;
    const int64_t fileTime = value.get<int64_t>();
    // The limit is compared before the offset is added, so the sum cannot overflow. Unsigned JSON
    // values of 2^63 and up turn negative in the conversion and are refused too.
    if (fileTime < 0 || fileTime > engine::Clock::MAX_TICKS - PurchasePacks::FILE_TIME_OFFSET)
        return std::nullopt;
    return engine::Clock::FromFileTicks(fileTime + PurchasePacks::FILE_TIME_OFFSET);
}

} // namespace

std::string PurchasePacks::Pack::GetTitle() const
{
    if (!translate)
        return title;
    std::string t = translate.Invoke(title);
    // An empty translation falls back to the stored title, so a lookup that yields nothing does
    // not blank the name.
    return t.empty() ? title : t;
}

bool PurchasePacks::Pack::isValid() const
{
    return !forceInvalid && isValidOn(engine::Clock::UtcNow());
}

bool PurchasePacks::Pack::isValidOn(engine::UtcDateTime t) const
{
    // Both ends are exclusive: a pack is not valid at the exact instant of validFrom or validTo.
    // Without a period the time does not matter, and forceInvalid is left to isValid.
    return !usingDate || (t > validFrom && t < validTo);
}

void PurchasePacks::Pack::SetValidPeriod(engine::UtcDateTime start, engine::UtcDateTime end)
{
    validFrom = start;
    validTo = end;
    usingDate = true;
}

void PurchasePacks::Clear()
{
    packs_.clear();
    itemsInPacks_.clear();
    cachedList_.reset();
}

void PurchasePacks::LoadAllFromCache()
{
    Clear();
    for (const std::string& text : cachedTexts.Invoke()) {
        PackRef pack = ParsePack(text);
        if (!pack) {
            engine::Log::Warning("purchase packs: a cached pack document is not a signed pack; ignored");
            continue;
        }
        if (!AddPack(pack))
            engine::Log::Warning("purchase packs: cached pack " + pack->productID + " is registered already");
    }
}

void PurchasePacks::LoadAllFromResources()
{
    struct Asset {
        int priority;
        std::string text;
    };
    std::vector<Asset> assets;
    for (const std::string& path : engine::Resources::ListFolder(Global::ResourcePrefix() + RESOURCE_FOLDER)) {
        auto text = engine::Resources::LoadText(path);
        if (!text)
            continue;
        // Parsing without exceptions gives a discarded value for malformed text; that is not an
        // object, so the asset gets priority 2 and BuildPack rejects it later.
        const json doc = json::parse(*text, nullptr, false);
        const json priority = doc.is_object() ? doc.value("priority", json(2)) : json(2);
        assets.push_back({priority.is_number_integer() ? priority.get<int>() : 2, std::move(*text)});
    }
    // Highest priority first, because AddPack refuses later duplicates. Priorities 2, 5, 2 load as
    // 5, then the two 2s in their listed order.
    std::stable_sort(assets.begin(), assets.end(), [](const Asset& a, const Asset& b) { return a.priority > b.priority; });
    for (const Asset& a : assets) {
        PackRef pack = BuildPack(a.text);
        if (!pack || !AddPack(pack))
            engine::Log::Warning("purchase packs: a packaged pack is not read or is registered already");
    }
}

bool PurchasePacks::AddPack(PackRef pack)
{
    // An existing ID is refused, not updated, so replacing a pack takes RemovePack first.
    if (!pack || pack->productID.empty() || GetPackFromPackProductID(pack->productID))
        return false;
    packs_.emplace_back(pack->productID, pack);
    for (const std::string& item : pack->productIDs) {
        auto& holders = itemsInPacks_[item];
        // The pack is new at this point, so a match means that it lists the same item twice; the
        // entry is then overwritten and the pack is held once per item.
        auto same = std::find_if(holders.begin(), holders.end(), [&](const auto& h) { return h.first == pack->productID; });
        if (same == holders.end())
            holders.emplace_back(pack->productID, pack);
        else
            same->second = pack;
    }
    cachedList_.reset();
    return true;
}

void PurchasePacks::RemovePack(const PackRef& pack)
{
    if (!pack)
        return;
    // Matching is by product ID, so a different object with the same ID removes the registered
    // pack. The index is cleaned through the item list of the pack passed in, which should
    // therefore equal the registered one.
    std::erase_if(packs_, [&](const auto& p) { return p.first == pack->productID; });
    for (const std::string& item : pack->productIDs) {
        auto found = itemsInPacks_.find(item);
        if (found == itemsInPacks_.end())
            continue;
        std::erase_if(found->second, [&](const auto& h) { return h.first == pack->productID; });
        if (found->second.empty())
            itemsInPacks_.erase(found);
    }
    // Dropped last because the argument may refer to an element of this very list, obtained from
    // GetAllPacks.
    cachedList_.reset();
}

void PurchasePacks::CachePack(const Pack& pack)
{
    writeCache.Invoke(pack.productID, pack.raw);
}

void PurchasePacks::UnCachePack(const Pack& pack)
{
    // Empty text under the same ID takes the place of the cached document; the registry itself is
    // not touched.
    writeCache.Invoke(pack.productID, "");
}

PurchasePacks::PackRef PurchasePacks::ParsePack(std::string_view text)
{
    // Fields are read from the content that verification returns, not from the text passed in.
    const std::optional<std::string> content = verify.Invoke(text);
    if (!content)
        return nullptr;
    const json doc = json::parse(*content, nullptr, false);
    if (!doc.is_object())
        return nullptr;
    auto pack = std::make_shared<Pack>();
    // The full text is kept, not just its content, so that what CachePack writes can be verified
    // again on the next load.
    pack->raw = std::string(text);
    auto str = [&](const char* key) {
        auto v = doc.find(key);
        return v != doc.end() && v->is_string() ? v->get<std::string>() : std::string();
    };
    pack->productID = str("productID");
    pack->title = str("title");
    pack->description = str("description");
    auto items = doc.find("items");
    if (pack->productID.empty() || items == doc.end() || !items->is_array())
        return nullptr;
    for (const json& item : *items) {
        if (pack->productIDs.size() >= MAX_ITEMS)
            break;
        // An entry that is not a string becomes an empty ID, which keeps the positions of the
        // others.
        pack->productIDs.push_back(item.is_string() ? item.get<std::string>() : std::string());
    }
    auto from = doc.find("availableFrom");
    auto to = doc.find("availableTo");
    // A period needs both dates: with only one the pack has no time limit, while two with an
    // unreadable value reject the whole pack.
    if (from != doc.end() && to != doc.end()) {
        const auto start = FromFileTime(*from);
        const auto end = FromFileTime(*to);
        if (!start || !end)
            return nullptr;
        pack->SetValidPeriod(*start, *end);
    }
    return pack;
}

PurchasePacks::PackRef PurchasePacks::BuildPack(std::string_view assetJson)
{
    const json doc = json::parse(assetJson, nullptr, false);
    // The key is tested first because reading a missing key from a const document with [] is
    // undefined.
    if (!doc.is_object() || !doc.value("identifier", json()).is_string())
        return nullptr;
    auto pack = std::make_shared<Pack>();
    pack->productID = doc["identifier"].get<std::string>();
    // A missing list leaves the pack without items, whereas ParsePack refuses such a document.
    if (doc.value("productsToUnlock", json()).is_array())
        for (const json& item : doc["productsToUnlock"])
            if (pack->productIDs.size() < MAX_ITEMS)
                pack->productIDs.push_back(item.is_string() ? item.get<std::string>() : std::string());
    const json hide = doc.value("hideFromStore", json(false));
    const json tier = doc.value("priceTier", json(1));
    const json name = doc.value("title", json(""));
    pack->forceInvalid = hide.is_boolean() && hide.get<bool>();
    pack->priceTier = tier.is_number_integer() ? tier.get<int32_t>() : 1;
    std::string title = name.is_string() ? name.get<std::string>() : "";
    // The marker's 4 characters are cut off, so "t9n:Gold" becomes "Gold", which GetTitle can pass
    // on for translation. A bare "t9n:" leaves nothing and the product ID is used.
    if (title.starts_with("t9n:"))
        title = title.substr(4);
    pack->title = title.empty() ? pack->productID : title;
    return pack;
}

const std::vector<PurchasePacks::PackRef>& PurchasePacks::GetAllPacks()
{
    // The returned reference is good until the next add, removal or clear, so callers that change
    // the registry while looping need a copy.
    if (!cachedList_) {
        cachedList_.emplace();
        for (const auto& p : packs_)
            cachedList_->push_back(p.second);
    }
    return *cachedList_;
}

std::vector<PurchasePacks::PackRef> PurchasePacks::GetAllValidPacks()
{
    // Computed on each call, since validity depends on the current time.
    std::vector<PackRef> out;
    for (const auto& p : packs_)
        if (p.second->isValid())
            out.push_back(p.second);
    return out;
}

std::vector<std::string> PurchasePacks::GetPackIDs()
{
    std::vector<std::string> out;
    for (const auto& p : packs_)
        out.push_back(p.first);
    return out;
}

PurchasePacks::PackRef PurchasePacks::GetPackFromPackProductID(std::string_view productID)
{
    for (const auto& p : packs_)
        if (p.first == productID)
            return p.second;
    return nullptr;
}

std::optional<std::vector<PurchasePacks::PackRef>> PurchasePacks::GetPacksFromBundledItemProductID(std::string_view itemId)
{
    auto found = itemsInPacks_.find(itemId);
    // An item in no pack gives nullopt, so a returned list has at least one pack. Validity is not
    // checked here.
    if (found == itemsInPacks_.end() || found->second.empty())
        return std::nullopt;
    std::vector<PackRef> out;
    for (const auto& h : found->second)
        out.push_back(h.second);
    return out;
}

} // namespace korvan
