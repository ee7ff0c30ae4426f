/*
 * Turns a controller's JSON into a checked AnimatorController and looks its parts up by name hash.
 * FromJson reads parameters first, then each layer's states, then that layer's transitions, so
 * that names can be resolved to indices as they are met. The small readers above it report bad
 * input by throwing ParseError through Throw, which FromJson catches and turns into a null result
 * and a message. Load and ClearCache share one static cache, and the field codec's Read goes
 * through Load, so a path in a field reaches its controller by way of that cache.
 */
#include "engine/animation/AnimatorController.h"

#include "engine/io/JsonAssetCache.h"

#include "engine/io/Resources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <map>
#include <mutex>

namespace engine {

namespace {
using json = nlohmann::ordered_json;

JsonAssetCache<AnimatorController>& Cache()
{
    // Built on the first call, so it doesn't depend on the order in which static objects of other
    // source files are initialised.
    static JsonAssetCache<AnimatorController> cache;
    return cache;
}

constexpr std::array<uint32_t, 256> MakeCrcTable()
{
    // Entry i is what the byte i becomes after eight shifts of the reflected CRC-32, so Hash can
    // take a whole byte per lookup.
    std::array<uint32_t, 256> table{};
    for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k)
            c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
        table[i] = c;
    }
    return table;
}
// Computed at compile time, so Hash already works while other static objects are being
// initialised.
constexpr auto CRC_TABLE = MakeCrcTable();

// Carries a message up to the catch in FromJson. It has no base class, so a handler for
// std::exception would not catch it.
struct ParseError {
    std::string reason;
};

// Being noreturn lets ParseType, and the lambda that finds states, end in a call to this without a
// return value.
[[noreturn]] void Throw(std::string reason) { throw ParseError{std::move(reason)}; }

float Number(const json& obj, const char* field, float fallback, const std::string& where)
{
    auto it = obj.find(field);
    if (it == obj.end())
        return fallback;
    // Finiteness is tested after narrowing to float, so a number too large for a float is refused
    // as well. Callers can therefore compare and clamp the result without meeting NaN.
    if (!it->is_number() || !std::isfinite(it->get<float>()))
        Throw(where + ": \"" + field + "\" is not a number");
    return it->get<float>();
}

bool Bool(const json& obj, const char* field, bool fallback, const std::string& where)
{
    // Only an absent field gives the fallback; an explicit null is present and fails the type
    // check.
    auto it = obj.find(field);
    if (it == obj.end())
        return fallback;
    if (!it->is_boolean())
        Throw(where + ": \"" + field + "\" is not a bool");
    return it->get<bool>();
}

std::string String(const json& obj, const char* field, const std::string& where, bool required)
{
    auto it = obj.find(field);
    if (it == obj.end()) {
        // Required asks only that the field is there: an empty string passes, and an absent
        // optional field gives the same empty result as an empty one.
        if (required)
            Throw(where + ": needs \"" + field + "\"");
        return {};
    }
    if (!it->is_string())
        Throw(where + ": \"" + field + "\" is not a string");
    return it->get<std::string>();
}

AnimatorController::ParameterType ParseType(const std::string& s, const std::string& where)
{
    if (s == "float")
        return AnimatorController::ParameterType::Float;
    if (s == "int")
        return AnimatorController::ParameterType::Int;
    if (s == "bool")
        return AnimatorController::ParameterType::Bool;
    if (s == "trigger")
        return AnimatorController::ParameterType::Trigger;
    Throw(where + ": unknown parameter type \"" + s + "\"");
}

AnimatorController::ConditionMode ParseMode(const std::string& s, const std::string& where)
{
    using M = AnimatorController::ConditionMode;
    // Built once, on first use. The names are case-sensitive, so "if" is unknown while "If" is
    // found.
    static const std::map<std::string, M, std::less<>> modes = {{"If", M::If},           {"IfNot", M::IfNot},
                                                                {"Greater", M::Greater}, {"Less", M::Less},
                                                                {"Equals", M::Equals},   {"NotEqual", M::NotEqual}};
    auto it = modes.find(s);
    if (it == modes.end())
        Throw(where + ": unknown condition mode \"" + s + "\"");
    return it->second;
}

// A motion's clip: a resource path, or a clip written in place.
AnimationClipRef LoadClip(const json& value, std::string& path, const std::string& where)
{
    std::string error;
    // A clip written in place leaves path empty, so an empty clipPath beside a set clip tells it
    // from one loaded by path.
    if (value.is_object()) {
        auto clip = AnimationClip::FromJson(value, &error);
        if (!clip)
            Throw(where + ": " + error);
        return clip;
    }
    if (!value.is_string())
        Throw(where + ": \"clip\" is a resource path or a clip");
    path = value.get<std::string>();
    // A clip that fails to load fails the whole controller, with the loader's message placed after
    // the location in where.
    auto clip = AnimationClip::Load(path, &error);
    if (!clip)
        Throw(where + ": " + error);
    return clip;
}
} // namespace

int32_t AnimatorController::Hash(std::string_view text)
{
    // Starts with all bits set and inverts them at the end, so empty text hashes to 0. For "a" the
    // first table index is (0xFF ^ 0x61) = 0x9E, and the result 0xE8B7BE43 becomes -390611389 once
    // signed. Negative hashes are therefore normal and don't mean "not found".
    uint32_t c = 0xFFFFFFFFu;
    for (unsigned char ch : text)
        c = CRC_TABLE[(c ^ ch) & 0xFF] ^ (c >> 8);
    return static_cast<int32_t>(c ^ 0xFFFFFFFFu);
}

int AnimatorController::FindParameter(int32_t nameHash) const
{
    // Compares hashes alone. FromJson refuses two parameters with equal hashes, so a controller it
    // built has at most one match.
    for (size_t i = 0; i < parameters.size(); ++i)
        if (parameters[i].nameHash == nameHash)
            return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindLayer(std::string_view layerName) const
{
    // Layers are matched by their text, not by hash. Their names may be missing or repeated, and
    // the first match wins.
    for (size_t i = 0; i < layers.size(); ++i)
        if (layers[i].name == layerName)
            return static_cast<int>(i);
    return -1;
}

int AnimatorController::FindState(int layer, int32_t nameHash) const
{
    // The sign is tested before the cast, since a negative layer would turn into a huge index. A
    // layer of -1 from a failed FindLayer thus gives -1 here too.
    if (layer < 0 || static_cast<size_t>(layer) >= layers.size())
        return -1;
    const auto& states = layers[static_cast<size_t>(layer)].states;
    for (size_t i = 0; i < states.size(); ++i)
        if (states[i].nameHash == nameHash)
            return static_cast<int>(i);
    return -1;
}

std::vector<AnimationClipRef> AnimatorController::Clips() const
{
    std::vector<AnimationClipRef> out;
    for (const auto& layer : layers)
        for (const auto& state : layer.states)
            for (const auto& m : state.motions)
                if (m.clip && std::find(out.begin(), out.end(), m.clip) == out.end())
                    out.push_back(m.clip);
    return out;
}

std::shared_ptr<AnimatorController> AnimatorController::FromJson(const json& root, std::string* error)
{
    auto controller = std::make_shared<AnimatorController>();
    AnimatorController& c = *controller;
    // Everything is built in a fresh object, so a failure part way drops the partial controller
    // and callers get either a complete one or null.
    try {
        if (!root.is_object())
            Throw("controller: expected an object");
        c.name = String(root, "name", "controller", false);

        // Parameters come before the layers because states and conditions store indices into this
        // list. The array may be left out, but then any reference to a parameter fails.
        if (auto it = root.find("parameters"); it != root.end()) {
            if (!it->is_array())
                Throw("controller: \"parameters\" is not an array");
            for (const auto& p : *it) {
                // The number is the count read so far, so the second entry is reported as
                // "parameter 1".
                const std::string where = "parameter " + std::to_string(c.parameters.size());
                if (!p.is_object())
                    Throw(where + ": expected an object");
                Parameter param;
                param.name = String(p, "name", where, true);
                param.nameHash = Hash(param.name);
                param.type = ParseType(String(p, "type", where, true), where);
                // Tested by hash, so two different names whose hashes collide are refused too;
                // lookups could not tell them apart.
                if (c.FindParameter(param.nameHash) >= 0)
                    Throw(where + ": duplicate parameter \"" + param.name + "\"");
                // The default must suit the declared type. A float accepts the integer 1, but an
                // int refuses 1.5, and a trigger takes a bool. An explicit null matches no branch
                // and is an error.
                if (auto d = p.find("default"); d != p.end()) {
                    if (param.type == ParameterType::Float && d->is_number())
                        param.defaultFloat = d->get<float>();
                    else if (param.type == ParameterType::Int && d->is_number_integer())
                        param.defaultInt = d->get<int>();
                    else if ((param.type == ParameterType::Bool || param.type == ParameterType::Trigger) &&
                             d->is_boolean())
                        param.defaultBool = d->get<bool>();
                    else
                        Throw(where + ": default does not match the type");
                }
                c.parameters.push_back(std::move(param));
            }
        }

        // Resolves a name once, at load time, so the stored index is valid for as long as the
        // parameter list keeps its order.
        auto parameterOf = [&](const std::string& paramName, const std::string& where) {
            int index = c.FindParameter(paramName);
            if (index < 0)
                Throw(where + ": unknown parameter \"" + paramName + "\"");
            return index;
        };

        auto layersIt = root.find("layers");
        if (layersIt == root.end() || !layersIt->is_array() || layersIt->empty())
            Throw("controller: needs a non-empty \"layers\" array");
        for (const auto& l : *layersIt) {
            const std::string lwhere = "layer " + std::to_string(c.layers.size());
            if (!l.is_object())
                Throw(lwhere + ": expected an object");
            Layer layer;
            layer.name = String(l, "name", lwhere, false);
            // Without a weight the first layer gets 1 and later ones 0, so an added layer has no
            // weight unless the file gives it one. Values outside 0 to 1 are clamped: 1.5 becomes
            // 1.
            layer.weight = std::clamp(Number(l, "weight", c.layers.empty() ? 1.0f : 0.0f, lwhere), 0.0f, 1.0f);
            if (auto m = l.find("mask"); m != l.end()) {
                if (!m->is_array())
                    Throw(lwhere + ": \"mask\" is not an array");
                for (const auto& b : *m) {
                    if (!b.is_string())
                        Throw(lwhere + ": mask entries are bone names");
                    layer.mask.push_back(b.get<std::string>());
                }
            }
            auto statesIt = l.find("states");
            // At least one state is required, which is what makes the fallback default state 0 a
            // valid index.
            if (statesIt == l.end() || !statesIt->is_array() || statesIt->empty())
                Throw(lwhere + ": needs a non-empty \"states\" array");

            // States first, so transitions may name any of them.
            for (const auto& s : *statesIt) {
                const std::string where = lwhere + " state " + std::to_string(layer.states.size());
                if (!s.is_object())
                    Throw(where + ": expected an object");
                State state;
                state.name = String(s, "name", where, true);
                state.nameHash = Hash(state.name);
                // Uniqueness holds within one layer only, so two layers may each have a state
                // named "Idle". Lookups by state name therefore need the layer as well.
                for (const auto& other : layer.states)
                    if (other.nameHash == state.nameHash)
                        Throw(where + ": duplicate state \"" + state.name + "\"");
                state.tag = String(s, "tag", where, false);
                state.tagHash = Hash(state.tag);
                state.speed = Number(s, "speed", 1.0f, where);
                state.cycleOffset = Number(s, "cycleOffset", 0.0f, where);
                if (auto sp = s.find("speedParameter"); sp != s.end()) {
                    if (!sp->is_string())
                        Throw(where + ": \"speedParameter\" is not a string");
                    state.speedParameter = parameterOf(sp->get<std::string>(), where);
                    // The index was just resolved, so it can be used unchecked here.
                    if (c.parameters[static_cast<size_t>(state.speedParameter)].type != ParameterType::Float)
                        Throw(where + ": the speed parameter must be a float");
                }
                // A state with neither field is accepted and keeps an empty motions list, so code
                // that reads motions must allow for that.
                auto clip = s.find("clip");
                auto blend = s.find("blend");
                if (clip != s.end() && blend != s.end())
                    Throw(where + ": a state has a clip or a blend, not both");
                if (clip != s.end()) {
                    Motion motion;
                    motion.clip = LoadClip(*clip, motion.clipPath, where);
                    state.motions.push_back(std::move(motion));
                } else if (blend != s.end()) {
                    if (!blend->is_object())
                        Throw(where + ": \"blend\" is not an object");
                    state.blendParameter = parameterOf(String(*blend, "parameter", where, true), where);
                    if (c.parameters[static_cast<size_t>(state.blendParameter)].type != ParameterType::Float)
                        Throw(where + ": the blend parameter must be a float");
                    auto motions = blend->find("motions");
                    if (motions == blend->end() || !motions->is_array() || motions->empty())
                        Throw(where + ": a blend needs a non-empty \"motions\" array");
                    for (const auto& m : *motions) {
                        if (!m.is_object())
                            Throw(where + ": a motion is an object");
                        Motion motion;
                        auto mc = m.find("clip");
                        if (mc == m.end())
                            Throw(where + ": a motion needs a \"clip\"");
                        motion.clip = LoadClip(*mc, motion.clipPath, where);
                        motion.threshold = Number(m, "threshold", 0.0f, where);
                        state.motions.push_back(std::move(motion));
                    }
                    // Sorts by threshold whatever the file order: 5, -5, 0 becomes -5, 0, 5. The
                    // sort is stable, so motions with equal thresholds keep their file order, and
                    // Number has kept out NaN, which would break the comparison.
                    std::stable_sort(state.motions.begin(), state.motions.end(),
                                     [](const Motion& a, const Motion& b) { return a.threshold < b.threshold; });
                }
                if (auto b = s.find("behaviours"); b != s.end()) {
                    if (!b->is_array())
                        Throw(where + ": \"behaviours\" is not an array");
                    for (const auto& entry : *b) {
                        // Only the type is checked here. The whole object is kept, so mistakes in
                        // a behaviour's other fields go unreported at this point.
                        if (!entry.is_object() || !entry.contains("type") || !entry["type"].is_string())
                            Throw(where + ": a behaviour needs a \"type\"");
                        state.behaviours.push_back(entry);
                    }
                }
                layer.states.push_back(std::move(state));
            }

            auto stateOf = [&](const std::string& stateName, const std::string& where) {
                // Searches only the layer being read, so a transition cannot lead into another
                // layer.
                const int32_t h = Hash(stateName);
                for (size_t i = 0; i < layer.states.size(); ++i)
                    if (layer.states[i].nameHash == h)
                        return static_cast<int>(i);
                Throw(where + ": unknown state \"" + stateName + "\"");
            };

            auto parseTransition = [&](const json& t, const std::string& where, bool anyState) {
                if (!t.is_object())
                    Throw(where + ": expected an object");
                Transition tr;
                tr.destination = stateOf(String(t, "to", where, true), where);
                tr.hasExitTime = Bool(t, "hasExitTime", false, where);
                // Negative times are raised to 0, but there is no upper limit: an exit time of 2.5
                // is kept.
                tr.exitTime = std::max(0.0f, Number(t, "exitTime", 1.0f, where));
                tr.duration = std::max(0.0f, Number(t, "duration", 0.0f, where));
                tr.fixedDuration = Bool(t, "fixedDuration", true, where);
                tr.offset = Number(t, "offset", 0.0f, where);
                // On an ordinary transition the left side is false, so the field is not read at
                // all and the result is false.
                tr.canTransitionToSelf = anyState && Bool(t, "canTransitionToSelf", false, where);
                if (auto conds = t.find("conditions"); conds != t.end()) {
                    if (!conds->is_array())
                        Throw(where + ": \"conditions\" is not an array");
                    for (const auto& cj : *conds) {
                        if (!cj.is_object())
                            Throw(where + ": a condition is an object");
                        Condition cond;
                        cond.parameter = parameterOf(String(cj, "parameter", where, true), where);
                        // A missing or empty mode means "If". That suits only bool and trigger
                        // parameters, so a condition on a float or int has to name its mode.
                        cond.mode = ParseMode(String(cj, "mode", where, false).empty()
                                                  ? std::string("If")
                                                  : String(cj, "mode", where, false),
                                              where);
                        cond.threshold = Number(cj, "threshold", 0.0f, where);
                        const ParameterType type = c.parameters[static_cast<size_t>(cond.parameter)].type;
                        const bool flag = type == ParameterType::Bool || type == ParameterType::Trigger;
                        // If and IfNot need a bool or trigger, Greater and Less a float or int,
                        // and the remaining modes an int. Equals on a float parameter is thus
                        // refused, while Greater on an int passes.
                        const bool fits = (cond.mode == ConditionMode::If || cond.mode == ConditionMode::IfNot)
                                              ? flag
                                          : (cond.mode == ConditionMode::Greater || cond.mode == ConditionMode::Less)
                                              ? (type == ParameterType::Float || type == ParameterType::Int)
                                              : type == ParameterType::Int;
                        if (!fits)
                            Throw(where + ": condition mode does not suit the parameter's type");
                        tr.conditions.push_back(cond);
                    }
                }
                // With neither conditions nor an exit time, nothing in the data would say when the
                // transition is due.
                if (!tr.hasExitTime && tr.conditions.empty())
                    Throw(where + ": a transition needs conditions or an exit time");
                return tr;
            };

            // Walks the JSON states a second time, with si as the matching index. The first pass
            // added exactly one state per entry in the same order, so si must advance even when a
            // state has no transitions.
            size_t si = 0;
            for (const auto& s : *statesIt) {
                if (auto ts = s.find("transitions"); ts != s.end()) {
                    if (!ts->is_array())
                        Throw(lwhere + " state \"" + layer.states[si].name + "\": \"transitions\" is not an array");
                    for (const auto& t : *ts)
                        layer.states[si].transitions.push_back(parseTransition(
                            t, lwhere + " state \"" + layer.states[si].name + "\" transition", false));
                }
                ++si;
            }
            if (auto any = l.find("anyStateTransitions"); any != l.end()) {
                if (!any->is_array())
                    Throw(lwhere + ": \"anyStateTransitions\" is not an array");
                for (const auto& t : *any) {
                    auto tr = parseTransition(t, lwhere + " any-state transition", true);
                    // Exit times are measured on the source state, which an any-state transition
                    // does not have. Since parseTransition demands conditions or an exit time,
                    // each one kept here has at least one condition.
                    if (tr.hasExitTime)
                        Throw(lwhere + " any-state transition: no exit time without a source state");
                    layer.anyStateTransitions.push_back(std::move(tr));
                }
            }
            const std::string def = String(l, "defaultState", lwhere, false);
            // Must run before the layer is moved away below, because stateOf searches
            // layer.states. A missing or empty name selects the first state.
            layer.defaultState = def.empty() ? 0 : stateOf(def, lwhere);
            // Added only once complete. The size of c.layers also numbers the next layer in
            // messages and decides its default weight.
            c.layers.push_back(std::move(layer));
        }
    } catch (const ParseError& e) {
        // The message is optional for the caller, and on success the error string is left as it
        // was.
        if (error)
            *error = e.reason;
        return nullptr;
    }
    return controller;
}

std::shared_ptr<const AnimatorController> AnimatorController::Load(std::string_view path, std::string* error)
{
    return Cache().Load(path, error);
}

void FieldCodec<AnimatorControllerRef>::Read(const nlohmann::ordered_json& v, AnimatorControllerRef& out,
                                             FieldReadContext&)
{
    // Null is a valid value that clears the field, unlike a path that fails to load.
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_string())
        throw FieldError("expected an animator controller's resource path or null, got " + detail::JsonKind(v));
    std::string error;
    // The result is assigned before it is tested, so a failed load leaves out empty. A value of
    // the wrong kind throws earlier and leaves out unchanged.
    out = AnimatorController::Load(v.get<std::string>(), &error);
    if (!out)
        throw FieldError(error);
}

void AnimatorController::ClearCache()
{
    // Controllers still held through a shared pointer stay alive.
    Cache().Clear();
}

} // namespace engine
