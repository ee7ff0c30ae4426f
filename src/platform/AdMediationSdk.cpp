/*
 * Simulates an ad SDK as a small state machine for each format: a load fills the ready slot, a
 * show moves that unit to the showing slot, and a hidden report empties it again. Outcomes reach
 * the game as queued closures that run at the next DispatchEvents. Loads succeed only after
 * Initialize and while the installed presenter has fill. Everything shares one static state
 * without a lock, so all calls belong on the same thread.
 */
#include "platform/AdMediationSdk.h"

#include <utility>
#include <vector>

namespace platform {

namespace {

// Both slots can be filled at once: while one ad is on screen, a load may already make the next
// one ready.
struct UnitState {
    std::string loaded;  // the unit id of the ad held ready; empty when none
    std::string showing; // the unit id of the ad on screen; empty when none
};

struct SdkState {
    std::string sdkKey;
    std::string networkAppKey;
    std::optional<bool> ageRestricted;
    AdMediationSdk::Handlers rewarded;
    AdMediationSdk::Handlers interstitial;
    bool initialized = false;
    UnitState units[2];
    std::vector<std::function<void()>> events;
    // Not owned. The presenter must stay alive while it is installed; SetPresenter(nullptr)
    // detaches it.
    AdMediationSdk::Presenter* presenter = nullptr;
    int debuggerOpened = 0;
};

SdkState& State()
{
    static SdkState state;
    return state;
}

// Slot in units: 0 for rewarded, 1 for everything else. A third format would need a larger array
// and its own case here.
size_t Index(AdMediationSdk::Format format)
{
    return format == AdMediationSdk::Format::Rewarded ? 0 : 1;
}

AdMediationSdk::Handlers& HandlersOf(AdMediationSdk::Format format)
{
    return format == AdMediationSdk::Format::Rewarded ? State().rewarded : State().interstitial;
}

void Post(std::function<void()> event)
{
    State().events.push_back(std::move(event));
}

// Queues a call of one handler, looked up when the event is delivered.
template <class Member, class... Args>
void PostHandler(AdMediationSdk::Format format, Member member, Args... args)
{
    // The arguments are captured by value, because the caller's strings may be gone or changed by
    // the time the event is delivered.
    Post([format, member, args...] {
        // A copy: the handler may replace the handlers while it runs.
        const auto handler = HandlersOf(format).*member;
        if (handler)
            handler(args...);
    });
}

void Load(AdMediationSdk::Format format, const std::string& unit)
{
    SdkState& s = State();
    // An empty unit id is answered with the same code as a missing Initialize, so NOT_INITIALIZED
    // alone does not tell the two apart.
    if (!s.initialized || unit.empty()) {
        PostHandler(format, &AdMediationSdk::Handlers::loadFailed, unit, AdMediationSdk::NOT_INITIALIZED);
        return;
    }
    if (!s.presenter || !s.presenter->HasFill(format)) {
        PostHandler(format, &AdMediationSdk::Handlers::loadFailed, unit, AdMediationSdk::NO_FILL);
        return;
    }
    // Replaces any unit already held for this format: after loading A and then B, only B is ready.
    s.units[Index(format)].loaded = unit;
    PostHandler(format, &AdMediationSdk::Handlers::loaded, unit);
}

bool Ready(AdMediationSdk::Format format, const std::string& unit)
{
    const SdkState& s = State();
    // A house ad held ready lapses when the presenter no longer has it.
    return s.initialized && !unit.empty() && s.units[Index(format)].loaded == unit && s.presenter &&
           s.presenter->HasFill(format);
}

void Show(AdMediationSdk::Format format, const std::string& unit, const std::string& placement)
{
    SdkState& s = State();
    UnitState& state = s.units[Index(format)];
    // One ad of a format can be on screen at a time. A refused show leaves the loaded unit in
    // place, so it can be shown once the current one is hidden.
    if (!Ready(format, unit) || !state.showing.empty()) {
        PostHandler(format, &AdMediationSdk::Handlers::displayFailed, unit, AdMediationSdk::NOT_READY);
        return;
    }
    // The slots change before Present is called, so a presenter that reports back from inside that
    // call already finds the unit in showing. The loaded ad is used up even when Present fails;
    // another load is needed before the next try.
    state.loaded.clear();
    state.showing = unit;
    if (!s.presenter->Present(format, placement)) {
        state.showing.clear();
        PostHandler(format, &AdMediationSdk::Handlers::displayFailed, unit, AdMediationSdk::PRESENTATION_FAILED);
    }
}

} // namespace

void AdMediationSdk::SetSdkKey(std::string_view key) { State().sdkKey = std::string(key); }
const std::string& AdMediationSdk::SdkKey() { return State().sdkKey; }
void AdMediationSdk::SetNetworkAppKey(std::string_view key) { State().networkAppKey = std::string(key); }
const std::string& AdMediationSdk::NetworkAppKey() { return State().networkAppKey; }
void AdMediationSdk::SetIsAgeRestrictedUser(bool restricted) { State().ageRestricted = restricted; }
std::optional<bool> AdMediationSdk::IsAgeRestrictedUser() { return State().ageRestricted; }
void AdMediationSdk::SetRewardedHandlers(Handlers handlers) { State().rewarded = std::move(handlers); }
void AdMediationSdk::SetInterstitialHandlers(Handlers handlers) { State().interstitial = std::move(handlers); }

void AdMediationSdk::Initialize(std::function<void()> done)
{
    // Loads are accepted as soon as this returns, before done has been delivered. A repeated call
    // changes nothing but still queues its own done.
    State().initialized = true;
    if (done)
        Post(std::move(done));
}

bool AdMediationSdk::IsInitialized() { return State().initialized; }

void AdMediationSdk::LoadRewardedAd(const std::string& unit) { Load(Format::Rewarded, unit); }
bool AdMediationSdk::IsRewardedAdReady(const std::string& unit) { return Ready(Format::Rewarded, unit); }
void AdMediationSdk::ShowRewardedAd(const std::string& unit, const std::string& placement)
{
    Show(Format::Rewarded, unit, placement);
}
void AdMediationSdk::LoadInterstitial(const std::string& unit) { Load(Format::Interstitial, unit); }
bool AdMediationSdk::IsInterstitialReady(const std::string& unit) { return Ready(Format::Interstitial, unit); }
void AdMediationSdk::ShowInterstitial(const std::string& unit) { Show(Format::Interstitial, unit, ""); }

void AdMediationSdk::ShowMediationDebugger() { ++State().debuggerOpened; }
int AdMediationSdk::mediationDebuggerOpened() { return State().debuggerOpened; }

void AdMediationSdk::DispatchEvents()
{
    std::vector<std::function<void()>> events;
    // Swapping the queue out keeps the loop's vector unchanged while handlers post. With two
    // events queued, the first of which posts another, this call runs two and the next call runs
    // one.
    events.swap(State().events);
    for (auto& event : events)
        event();
}

void AdMediationSdk::SetPresenter(Presenter* presenter) { State().presenter = presenter; }
AdMediationSdk::Presenter* AdMediationSdk::presenter() { return State().presenter; }

void AdMediationSdk::ReportDisplayed(Format format)
{
    const std::string& unit = State().units[Index(format)].showing;
    if (!unit.empty())
        PostHandler(format, &Handlers::displayed, unit);
}

void AdMediationSdk::ReportReward(Format format)
{
    if (format != Format::Rewarded)
        return;
    // A reward may follow the hidden event: the unit is the last one shown.
    const std::string unit = State().units[Index(format)].showing;
    PostHandler(format, &Handlers::rewardReceived, unit, std::string("house"), 1);
}

void AdMediationSdk::ReportHidden(Format format)
{
    UnitState& state = State().units[Index(format)];
    // A repeated hidden report finds the slot empty and queues nothing, so each show gives at most
    // one hidden event.
    if (state.showing.empty())
        return;
    // The id is saved first because the event must still name it. The slot is emptied now, not on
    // delivery, so another ad can be shown straight away.
    const std::string unit = std::move(state.showing);
    state.showing.clear();
    PostHandler(format, &Handlers::hidden, unit);
}

void AdMediationSdk::Reset()
{
    // Also drops undelivered events, both sets of handlers and the presenter pointer, so these
    // must be set up again afterwards.
    State() = SdkState{};
}

} // namespace platform
