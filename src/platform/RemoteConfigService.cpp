/*
 * Keeps two copies of a settings document: the fetched one and the active one that GetValue reads.
 * FetchAsync hands the address to the transport, whose callback parses the text into the fetched
 * copy; readers see it only after ActivateFetched. Both an address and a transport must be set
 * before a fetch does anything. The shared state has no lock, so calls and callbacks belong on one
 * thread.
 */
#include "platform/RemoteConfigService.h"

#include <cctype>
#include <chrono>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>

#include "engine/base/Log.h"
#include "engine/io/AppFolders.h"
#include "engine/io/AtomicFile.h"
#include "engine/io/JsonLimits.h"

namespace platform {

namespace {

struct State {
    std::string address;
    RemoteConfigService::Transport transport;
    std::function<double()> clock;
    std::optional<nlohmann::json> fetched;
    std::optional<double> fetchedAt;
    nlohmann::json active = nlohmann::json::object();
    bool pending = false;
    int fetchCount = 0;
    // Fetch results of an older Reset are dropped.
    std::shared_ptr<int> generation = std::make_shared<int>(0);
};

// Built at the first call, so it is ready whenever it is first used, even during static
// initialisation.
State& S()
{
    static State state;
    return state;
}

double Now()
{
    if (S().clock)
        return S().clock();
    using namespace std::chrono;
    // Only differences between two readings are used, so the clock's arbitrary starting point does
    // not matter.
    return duration<double>(steady_clock::now().time_since_epoch()).count();
}

std::string Lower(std::string s)
{
    // tolower is undefined for negative values other than EOF, hence the cast through unsigned
    // char.
    for (char& c : s)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return s;
}

} // namespace

int64_t RemoteConfigService::ConfigValue::LongValue() const
{
    if (!value)
        return 0;
    if (value->is_number_integer())
        return value->get<int64_t>();
    if (value->is_number_float()) {
        double d = value->get<double>();
        // Converting a double outside the int64_t range is undefined; the bound lies just inside
        // the limit of about 9.223e18. Within it the fraction is cut: 2.9 gives 2 and -2.9 gives
        // -2.
        if (!std::isfinite(d) || d >= 9.2e18 || d <= -9.2e18)
            return 0;
        return static_cast<int64_t>(d);
    }
    if (value->is_boolean())
        return value->get<bool>() ? 1 : 0;
    if (value->is_string()) {
        const std::string& s = value->get_ref<const std::string&>();
        try {
            size_t used = 0;
            long long v = std::stoll(s, &used);
            // The whole text must be consumed: "12" gives 12, but "12abc" and "1.5" stop early and
            // give 0. Text without digits or out of range throws and also ends as 0.
            return used == s.size() ? static_cast<int64_t>(v) : 0;
        } catch (...) {
            return 0;
        }
    }
    return 0;
}

double RemoteConfigService::ConfigValue::DoubleValue() const
{
    if (!value)
        return 0.0;
    if (value->is_number())
        return value->get<double>();
    if (value->is_boolean())
        return value->get<bool>() ? 1.0 : 0.0;
    if (value->is_string()) {
        // Parsed as JSON so the process locale plays no part.
        auto parsed = engine::JsonLimits::Parse(value->get<std::string>());
        return parsed.is_number() ? parsed.get<double>() : 0.0;
    }
    return 0.0;
}

std::string RemoteConfigService::ConfigValue::StringValue() const
{
    if (!value)
        return {};
    if (value->is_string())
        return value->get<std::string>();
    return value->dump();
}

bool RemoteConfigService::ConfigValue::BooleanValue() const
{
    if (!value)
        return false;
    if (value->is_boolean())
        return value->get<bool>();
    if (value->is_number())
        return value->get<double>() != 0.0;
    if (value->is_string()) {
        // The match is exact apart from case, so "Yes" is true and " yes" with a space is false.
        std::string s = Lower(value->get<std::string>());
        return s == "1" || s == "true" || s == "t" || s == "yes" || s == "y" || s == "on";
    }
    return false;
}

void RemoteConfigService::SetAddress(std::string uri)
{
    S().address = std::move(uri);
}

std::string RemoteConfigService::Address()
{
    return S().address;
}

void RemoteConfigService::SetTransport(Transport transport)
{
    S().transport = std::move(transport);
}

bool RemoteConfigService::HasTransport()
{
    return static_cast<bool>(S().transport);
}

void RemoteConfigService::SetClock(std::function<double()> clock)
{
    S().clock = std::move(clock);
}

void RemoteConfigService::FetchAsync(double minimumAgeSeconds)
{
    State& s = S();
    if (s.pending || s.address.empty() || !s.transport)
        return;
    // With values fetched at 100 and a minimum age of 60, a call at 150 is skipped and one at 160
    // fetches. A minimum of 0 does not hold a fetch back.
    if (s.fetchedAt && Now() - *s.fetchedAt < minimumAgeSeconds)
        return;
    // Set before the transport runs, since it may call back at once; set afterwards, the flag
    // would stay true and block later fetches.
    s.pending = true;
    ++s.fetchCount;
    // Reset drops the only shared owner, so a late callback finds the pointer expired. A
    // shared_ptr captured here would keep it alive and defeat that.
    std::weak_ptr<int> generation = s.generation;
    s.transport(s.address, [generation](std::optional<std::string> text) {
        if (!generation.lock())
            return;
        State& st = S();
        // Cleared before the text is examined, so a failed fetch can be retried at once; the
        // earlier values and their time stay.
        st.pending = false;
        if (!text)
            return;
        // Not signed: refused when nested deeper than any real document.
        auto json = engine::JsonLimits::Parse(*text);
        if (!json.is_object()) {
            engine::Log::Warning("remote settings: the fetched document is not a readable JSON object; ignored");
            return;
        }
        st.fetched = std::move(json);
        st.fetchedAt = Now();
    });
}

bool RemoteConfigService::IsFetchPending()
{
    return S().pending;
}

void RemoteConfigService::ActivateFetched()
{
    State& s = S();
    // Copied, not moved, so activating again is harmless. With nothing fetched, the active values
    // stay.
    if (s.fetched)
        s.active = *s.fetched;
}

RemoteConfigService::ConfigValue RemoteConfigService::GetValue(std::string_view key)
{
    ConfigValue out;
    const nlohmann::json& active = S().active;
    auto it = active.find(std::string(key));
    // A published null counts as missing and leaves the Static source. The lookup relies on active
    // being an object, which holds because only objects are stored as fetched.
    if (it != active.end() && !it->is_null()) {
        out.value = *it;
        out.source = ValueSource::Remote;
    }
    return out;
}

std::shared_ptr<RemoteConfigService::TokenRequest> RemoteConfigService::RequestInstanceIdToken()
{
    auto request = std::make_shared<TokenRequest>();
    auto path = engine::AppFolders::Data() / "remote-config-instance-id";
    std::string token;
    {
        std::ifstream in(path);
        std::getline(in, token);
    }
    // The length is the only test of a stored token; a missing or empty file gives length 0 and
    // leads to a new one.
    if (token.size() != 22) {
        static const char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789-_";
        std::random_device device;
        token.clear();
        // 64 is a power of two, so the remainder favours no character.
        for (int i = 0; i < 22; ++i)
            token.push_back(alphabet[device() % 64]);
        // Replaced whole or not at all.
        if (!engine::AtomicFile::Write(path, token + "\n")) {
            request->finished = true;
            request->failed = true;
            return request;
        }
    }
    request->finished = true;
    request->result = token;
    return request;
}

int RemoteConfigService::FetchCount()
{
    return S().fetchCount;
}

void RemoteConfigService::Reset()
{
    State& s = S();
    // Also replaces the generation, which cuts off a fetch still under way, and clears pending so
    // that a new one can start.
    s = State{};
}

} // namespace platform
