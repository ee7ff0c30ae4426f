/*
 * Holds the one current set of fog and ambient settings and converts it to and from JSON. LoadJson
 * reads into a copy and assigns it only when every field was accepted, so a failure leaves the old
 * values whole. ToJson writes the same keys LoadJson accepts, with the two modes as numbers.
 */
#include "engine/scene/RenderSettings.h"

#include "engine/scene/FieldCodec.h"

namespace engine {

RenderSettings& RenderSettings::Current()
{
    static RenderSettings current;
    return current;
}

// Assigns in place, so references from Current stay valid; the skybox is dropped too, as its
// default is null.
void RenderSettings::ResetCurrent() { Current() = RenderSettings{}; }

bool RenderSettings::LoadJson(const nlohmann::ordered_json& json, std::string* error)
{
    // Starting from the present values keeps fields the JSON leaves out, and the skybox, which has
    // no key.
    RenderSettings next = *this;
    FieldReadContext ctx(nullptr);
    try {
        if (!json.is_object())
            throw FieldError("render settings must be an object, got " + detail::JsonKind(json));
        // An empty object is accepted and changes nothing.
        for (const auto& [key, value] : json.items()) {
            try {
                if (key == "fog") {
                    FieldCodec<bool>::Read(value, next.fog, ctx);
                } else if (key == "fogColor") {
                    FieldCodec<Color>::Read(value, next.fogColor, ctx);
                } else if (key == "fogMode") {
                    int m = 0;
                    FieldCodec<int>::Read(value, m, ctx);
                    // Checked before the cast, since a cast would take any int: 4 is refused, 2
                    // becomes Exponential.
                    if (m < 1 || m > 3)
                        throw FieldError("expected 1 (linear), 2 (exponential) or 3 (exponential squared)");
                    next.fogMode = static_cast<FogMode>(m);
                } else if (key == "fogDensity") {
                    FieldCodec<float>::Read(value, next.fogDensity, ctx);
                } else if (key == "fogStartDistance") {
                    FieldCodec<float>::Read(value, next.fogStartDistance, ctx);
                } else if (key == "fogEndDistance") {
                    FieldCodec<float>::Read(value, next.fogEndDistance, ctx);
                } else if (key == "ambientMode") {
                    int m = 0;
                    FieldCodec<int>::Read(value, m, ctx);
                    // The values have a gap: 2 lies between Trilight and Flat but names no mode,
                    // so a plain range test would let it in.
                    if (m != 0 && m != 1 && m != 3)
                        throw FieldError("expected 0 (skybox), 1 (trilight) or 3 (flat)");
                    next.ambientMode = static_cast<AmbientMode>(m);
                } else if (key == "ambientSkyColor") {
                    FieldCodec<Color>::Read(value, next.ambientSkyColor, ctx);
                } else if (key == "ambientEquatorColor") {
                    FieldCodec<Color>::Read(value, next.ambientEquatorColor, ctx);
                } else if (key == "ambientGroundColor") {
                    FieldCodec<Color>::Read(value, next.ambientGroundColor, ctx);
                } else if (key == "ambientIntensity") {
                    FieldCodec<float>::Read(value, next.ambientIntensity, ctx);
                } else {
                    throw FieldError("unknown setting");
                }
            } catch (const FieldError& e) {
                // Adds the key to the codec's message; the outer handler then turns it into the
                // return value.
                throw FieldError("render setting \"" + key + "\": " + e.what());
            }
        }
    } catch (const FieldError& e) {
        if (error)
            *error = e.what();
        return false;
    }
    *this = next;
    return true;
}

// Writes fields that still have their defaults too, but not the skybox.
nlohmann::ordered_json RenderSettings::ToJson() const
{
    FieldWriteContext ctx(nullptr);
    nlohmann::ordered_json j;
    j["fog"] = fog;
    j["fogColor"] = FieldCodec<Color>::Write(fogColor, ctx);
    j["fogMode"] = static_cast<int>(fogMode);
    j["fogDensity"] = fogDensity;
    j["fogStartDistance"] = fogStartDistance;
    j["fogEndDistance"] = fogEndDistance;
    j["ambientMode"] = static_cast<int>(ambientMode);
    j["ambientSkyColor"] = FieldCodec<Color>::Write(ambientSkyColor, ctx);
    j["ambientEquatorColor"] = FieldCodec<Color>::Write(ambientEquatorColor, ctx);
    j["ambientGroundColor"] = FieldCodec<Color>::Write(ambientGroundColor, ctx);
    j["ambientIntensity"] = ambientIntensity;
    return j;
}

} // namespace engine
