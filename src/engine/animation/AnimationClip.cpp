/*
 * Turns JSON into keyframed bone tracks and timed events, writes them back, and samples them at a
 * given time. FromJson checks each value while building the clip and ends with Validate, which
 * also sorts the events. Load and ClearCache work on one process-wide cache, and the field codec
 * goes through Load. For playback, WrapTime maps a running time into the clip, FindTrack gives a
 * track index, and SampleTrack interpolates between the two keys chosen by Segment. An empty
 * channel array means the track does not animate that channel.
 */
#include "engine/animation/AnimationClip.h"

#include "engine/io/JsonAssetCache.h"

#include "engine/io/Resources.h"

#include <glm/gtc/quaternion.hpp>

#include <algorithm>
#include <cmath>
#include <map>
#include <mutex>

namespace engine {

namespace {
// Built on the first call, so it does not depend on the initialization order of other globals.
JsonAssetCache<AnimationClip>& Cache()
{
    static JsonAssetCache<AnimationClip> cache;
    return cache;
}

bool Finite(float v) { return std::isfinite(v); }

bool ReadVec3(const nlohmann::ordered_json& j, glm::vec3& out)
{
    if (!j.is_array() || j.size() != 3)
        return false;
    for (int i = 0; i < 3; ++i) {
        if (!j[i].is_number())
            return false;
        out[i] = j[i].get<float>();
        // Tested after conversion to float, since a number that is finite as a double may not fit
        // in a float.
        if (!Finite(out[i]))
            return false;
    }
    return true;
}

// Accepts two forms: three numbers are Euler angles in degrees, four are a quaternion in x, y, z,
// w order. The quaternion need not have unit length, as it is normalized here.
bool ReadRotation(const nlohmann::ordered_json& j, glm::quat& out)
{
    if (!j.is_array() || (j.size() != 3 && j.size() != 4))
        return false;
    float v[4];
    for (size_t i = 0; i < j.size(); ++i) {
        if (!j[i].is_number())
            return false;
        v[i] = j[i].get<float>();
        if (!Finite(v[i]))
            return false;
    }
    if (j.size() == 3) {
        out = glm::quat(glm::radians(glm::vec3(v[0], v[1], v[2])));
        return true;
    }
    // The glm constructor takes w first, while the JSON stores it last.
    glm::quat q(v[3], v[0], v[1], v[2]);
    const float len = glm::length(q);
    // A quaternion of almost zero length describes no rotation and would make the division below
    // blow up.
    if (len < 1e-6f)
        return false;
    out = q / len;
    return true;
}

// Returns the index of the left key and sets frac to the position between it and the next key.
// With times 0, 1, 3 and t = 2, upper_bound finds index 2, so i is 1 and frac is (2 - 1) / 2 =
// 0.5. Times outside the keys hold the first or last key.
size_t Segment(const std::vector<float>& times, float t, float& frac)
{
    // times is sorted and non-empty; the segment [i, i + 1] holding t.
    if (t <= times.front() || times.size() == 1) {
        frac = 0.0f;
        return 0;
    }
    if (t >= times.back()) {
        frac = 1.0f;
        // At least two keys exist here, because a single key returned above, so the subtraction
        // cannot wrap.
        return times.size() - 2;
    }
    auto it = std::upper_bound(times.begin(), times.end(), t);
    const size_t i = static_cast<size_t>(it - times.begin()) - 1;
    const float span = times[i + 1] - times[i];
    // Parsed tracks have strictly increasing times, but Validate does not check the order, so a
    // zero span in a track built in code is handled by taking the right key.
    frac = span > 0.0f ? (t - times[i]) / span : 1.0f;
    return i;
}
} // namespace

// Returns null at the first problem and, if error is given, stores the reason there. A partly
// built clip never reaches the caller.
std::shared_ptr<AnimationClip> AnimationClip::FromJson(const nlohmann::ordered_json& json, std::string* error)
{
    auto fail = [&](const std::string& reason) -> std::shared_ptr<AnimationClip> {
        if (error)
            *error = "clip: " + reason;
        return nullptr;
    };
    if (!json.is_object())
        return fail("expected an object");
    auto clip = std::make_shared<AnimationClip>();
    if (auto it = json.find("name"); it != json.end()) {
        if (!it->is_string())
            return fail("\"name\" is not a string");
        clip->name = it->get<std::string>();
    }
    if (auto it = json.find("loop"); it != json.end()) {
        if (!it->is_boolean())
            return fail("\"loop\" is not a bool");
        clip->loop = it->get<bool>();
    }
    // Latest key over all tracks, used as the clip length when the JSON has no "length".
    float lastKey = 0.0f;
    if (auto it = json.find("bones"); it != json.end()) {
        if (!it->is_object())
            return fail("\"bones\" is not an object");
        for (const auto& item : it->items()) {
            const std::string& bone = item.key();
            const auto& data = item.value();
            const std::string where = "bone \"" + bone + "\": ";
            if (!data.is_object())
                return fail(where + "expected an object");
            BoneTrack track;
            track.bone = bone;
            auto times = data.find("times");
            if (times == data.end() || !times->is_array() || times->empty())
                return fail(where + "needs a non-empty \"times\" array");
            for (const auto& t : *times) {
                if (!t.is_number() || !Finite(t.get<float>()) || t.get<float>() < 0.0f)
                    return fail(where + "bad time");
                const float v = t.get<float>();
                // Equal times are refused too, which keeps every segment longer than zero.
                if (!track.times.empty() && v <= track.times.back())
                    return fail(where + "times must increase");
                track.times.push_back(v);
            }
            const size_t n = track.times.size();
            // Reads one optional channel. A missing one succeeds and leaves its array empty; a
            // present one must have exactly one entry per time, because SampleTrack uses the same
            // index for times and values.
            auto channel = [&](const char* name, auto& out, auto read) -> bool {
                auto c = data.find(name);
                if (c == data.end())
                    return true;
                if (!c->is_array() || c->size() != n)
                    return false;
                out.resize(n);
                for (size_t i = 0; i < n; ++i)
                    if (!read((*c)[i], out[i]))
                        return false;
                return true;
            };
            if (!channel("position", track.positions, ReadVec3))
                return fail(where + "\"position\" needs one [x, y, z] per time");
            if (!channel("rotation", track.rotations, ReadRotation))
                return fail(where + "\"rotation\" needs one rotation per time");
            if (!channel("scale", track.scales, ReadVec3))
                return fail(where + "\"scale\" needs one [x, y, z] per time");
            lastKey = std::max(lastKey, track.times.back());
            clip->tracks.push_back(std::move(track));
        }
    }
    clip->length = lastKey;
    if (auto it = json.find("length"); it != json.end()) {
        if (!it->is_number() || !Finite(it->get<float>()) || it->get<float>() < 0.0f)
            return fail("bad \"length\"");
        // An explicit length replaces the last key time, so it may be shorter or longer than the
        // tracks.
        clip->length = it->get<float>();
    }
    if (auto it = json.find("events"); it != json.end()) {
        if (!it->is_array())
            return fail("\"events\" is not an array");
        for (const auto& e : *it) {
            AnimationEvent ev;
            // A non-object event gets the end iterator for both lookups, so the test below rejects
            // it before anything is dereferenced.
            auto time = e.is_object() ? e.find("time") : e.end();
            auto fn = e.is_object() ? e.find("function") : e.end();
            if (time == e.end() || !time->is_number() || !Finite(time->get<float>()) || fn == e.end() ||
                !fn->is_string() || fn->get<std::string>().empty())
                return fail("event " + std::to_string(clip->events.size()) + " needs a time and a function");
            ev.time = time->get<float>();
            ev.functionName = fn->get<std::string>();
            // The three parameters are optional, and one of the wrong type is ignored rather than
            // failing the clip.
            if (auto s = e.find("string"); s != e.end() && s->is_string())
                ev.stringParameter = s->get<std::string>();
            if (auto f = e.find("float"); f != e.end() && f->is_number())
                ev.floatParameter = f->get<float>();
            if (auto i = e.find("int"); i != e.end() && i->is_number_integer())
                ev.intParameter = i->get<int>();
            clip->events.push_back(std::move(ev));
        }
    }
    std::string reason;
    if (!clip->Validate(&reason))
        return fail(reason);
    return clip;
}

// Besides checking, this reorders events by time; the stable sort keeps events with equal times in
// their listed order. Every track needs at least one key, since Segment reads the first and last
// time without testing for an empty array.
bool AnimationClip::Validate(std::string* error)
{
    std::stable_sort(events.begin(), events.end(),
                     [](const AnimationEvent& a, const AnimationEvent& b) { return a.time < b.time; });
    for (const auto& t : tracks) {
        const size_t n = t.times.size();
        if (n == 0 || (!t.positions.empty() && t.positions.size() != n) ||
            (!t.rotations.empty() && t.rotations.size() != n) || (!t.scales.empty() && t.scales.size() != n)) {
            if (error)
                *error = "track of \"" + t.bone + "\" has channels of the wrong size";
            return false;
        }
    }
    if (!std::isfinite(length) || length < 0.0f) {
        if (error)
            *error = "bad length";
        return false;
    }
    return true;
}

// Writes the layout FromJson reads. Rotations always go out as four numbers, even if they were
// read as Euler angles, and empty channels are omitted so that they stay unanimated when read
// back.
nlohmann::ordered_json AnimationClip::ToJson() const
{
    nlohmann::ordered_json j;
    j["name"] = name;
    j["length"] = length;
    j["loop"] = loop;
    nlohmann::ordered_json bones = nlohmann::ordered_json::object();
    for (const auto& t : tracks) {
        nlohmann::ordered_json b;
        b["times"] = t.times;
        if (!t.positions.empty()) {
            auto& arr = b["position"] = nlohmann::ordered_json::array();
            for (const auto& p : t.positions)
                arr.push_back({p.x, p.y, p.z});
        }
        if (!t.rotations.empty()) {
            auto& arr = b["rotation"] = nlohmann::ordered_json::array();
            for (const auto& q : t.rotations)
                arr.push_back({q.x, q.y, q.z, q.w});
        }
        if (!t.scales.empty()) {
            auto& arr = b["scale"] = nlohmann::ordered_json::array();
            for (const auto& s : t.scales)
                arr.push_back({s.x, s.y, s.z});
        }
        bones[t.bone] = std::move(b);
    }
    j["bones"] = std::move(bones);
    auto& ev = j["events"] = nlohmann::ordered_json::array();
    for (const auto& e : events)
        ev.push_back({{"time", e.time},
                      {"function", e.functionName},
                      {"string", e.stringParameter},
                      {"float", e.floatParameter},
                      {"int", e.intParameter}});
    return j;
}

std::shared_ptr<const AnimationClip> AnimationClip::Load(std::string_view path, std::string* error)
{
    return Cache().Load(path, error);
}

// Null clears the reference. A value of the wrong type throws before out is touched, whereas a
// failed load leaves out null and then throws with the loader's reason.
void FieldCodec<AnimationClipRef>::Read(const nlohmann::ordered_json& v, AnimationClipRef& out, FieldReadContext&)
{
    if (v.is_null()) {
        out.reset();
        return;
    }
    if (!v.is_string())
        throw FieldError("expected an animation clip's resource path or null, got " + detail::JsonKind(v));
    std::string error;
    out = AnimationClip::Load(v.get<std::string>(), &error);
    if (!out)
        throw FieldError(error);
}

void AnimationClip::ClearCache()
{
    Cache().Clear();
}

// Linear search that returns the first match, or -1 if no track has that bone name.
int AnimationClip::FindTrack(std::string_view bone) const
{
    for (size_t i = 0; i < tracks.size(); ++i)
        if (tracks[i].bone == bone)
            return static_cast<int>(i);
    return -1;
}

// Looping clips wrap and others clamp to 0..length. With length 2 and looping, 5 becomes 1, and
// exactly 2 becomes 0. A clip of zero length stays at 0, which also avoids fmod with a zero
// divisor.
float AnimationClip::WrapTime(float time) const
{
    if (!std::isfinite(time) || length <= 0.0f)
        return 0.0f;
    if (loop) {
        float t = std::fmod(time, length);
        // fmod keeps the sign of time, so -0.5 with length 2 gives -0.5 and is shifted to 1.5.
        return t < 0.0f ? t + length : t;
    }
    return std::clamp(time, 0.0f, length);
}

// Writes only the channels the track has and leaves the other outputs as the caller set them. The
// returned bits match AnimPose::Channel, and 0 means nothing was written, as for an index out of
// range. The time is used as given, so looping needs WrapTime first.
uint8_t AnimationClip::SampleTrack(size_t index, float time, glm::vec3& position, glm::quat& rotation,
                                   glm::vec3& scale) const
{
    if (index >= tracks.size())
        return 0;
    const BoneTrack& t = tracks[index];
    float f = 0.0f;
    const size_t i = Segment(t.times, time, f);
    // With a single key i is 0 and j is held at 0 as well, so the key is blended with itself.
    const size_t j = std::min(i + 1, t.times.size() - 1);
    uint8_t written = 0;
    if (!t.positions.empty()) {
        position = t.positions[i] + (t.positions[j] - t.positions[i]) * f;
        written |= 1;
    }
    if (!t.rotations.empty()) {
        rotation = glm::slerp(t.rotations[i], t.rotations[j], f);
        written |= 2;
    }
    if (!t.scales.empty()) {
        scale = t.scales[i] + (t.scales[j] - t.scales[i]) * f;
        written |= 4;
    }
    return written;
}

} // namespace engine
