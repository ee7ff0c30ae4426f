/*
 * Holds a material's shader name, colours, textures and numbers, and reads and writes them as
 * JSON. Load returns one shared object per path from a cache, while FromJson and Clone make
 * separate ones without a path. The field codec relies on that path: a material that has one is
 * written as the path, any other as a full object. The setters raise `version_`, but direct writes
 * to public fields such as `color` don't.
 */
#include "engine/render/Material.h"

#include <mutex>

#include "engine/base/Log.h"
#include "engine/io/Resources.h"

namespace engine {

namespace {
// Guards `cache` only; the materials themselves are not locked.
std::mutex cacheMutex;
// The transparent comparator lets lookups take a string_view without building a string.
std::map<std::string, std::shared_ptr<Material>, std::less<>> cache;
// What only the cache still holds goes with Resources::UnloadUnusedAssets.
[[maybe_unused]] const int unusedDropper = Resources::RegisterCache([] {
    std::lock_guard lock(cacheMutex);
    // A use count of 1 means that only the cache holds the material. The result is the number
    // dropped.
    return static_cast<size_t>(std::erase_if(cache, [](const auto& entry) { return entry.second.use_count() == 1; }));
});

// Shaders that belong in the transparent queue even when neither the `transparent` nor the
// `additive` flag is set.
bool ShaderIsTransparent(std::string_view s)
{
    return s == "Transparent" || s == "Particles/AlphaBlended" || s == "Particles/Additive" || s == "LensFlare";
}
} // namespace

void Material::SetShader(std::string shader)
{
    shader_ = std::move(shader);
    ++version_;
}

void Material::SetFloat(std::string_view name, float value)
{
    auto it = floats_.find(name);
    if (it == floats_.end())
        floats_.emplace(std::string(name), value);
    else
        it->second = value;
    ++version_;
}

float Material::GetFloat(std::string_view name, float fallback) const
{
    auto it = floats_.find(name);
    return it == floats_.end() ? fallback : it->second;
}

void Material::SetColor(std::string_view name, const Color& value)
{
    // `_Color` lives in the public field, never in the map, so both ways of setting it reach the
    // same value. GetColor makes the same exception.
    if (name == "_Color") {
        color = value;
    } else if (auto it = colors_.find(name); it == colors_.end()) {
        colors_.emplace(std::string(name), value);
    } else {
        it->second = value;
    }
    ++version_;
}

Color Material::GetColor(std::string_view name, const Color& fallback) const
{
    if (name == "_Color")
        return color;
    auto it = colors_.find(name);
    return it == colors_.end() ? fallback : it->second;
}

void Material::SetTexture(std::string_view name, TextureRef texture)
{
    // `_MainTex` maps to the public field in the same way, and there null is simply stored.
    if (name == "_MainTex") {
        mainTexture = std::move(texture);
    } else if (!texture) {
        // Null removes the entry, so HasProperty then says no and ToJson leaves it out.
        if (auto it = textures_.find(name); it != textures_.end())
            textures_.erase(it);
    } else if (auto it = textures_.find(name); it == textures_.end()) {
        textures_.emplace(std::string(name), std::move(texture));
    } else {
        it->second = std::move(texture);
    }
    ++version_;
}

TextureRef Material::GetTexture(std::string_view name) const
{
    if (name == "_MainTex")
        return mainTexture;
    auto it = textures_.find(name);
    return it == textures_.end() ? nullptr : it->second;
}

bool Material::HasProperty(std::string_view name) const
{
    return name == "_Color" || name == "_MainTex" || floats_.count(name) || colors_.count(name) || textures_.count(name);
}

// The first rule that applies wins: an explicit override (0 counts, negative means none), then the
// skybox, then anything transparent, then solid geometry.
int Material::renderQueue() const
{
    if (renderQueueOverride >= 0)
        return renderQueueOverride;
    if (shader_ == "Custom/Skybox")
        return RenderQueue::Background;
    if (transparent || additive || ShaderIsTransparent(shader_))
        return RenderQueue::Transparent;
    return RenderQueue::Geometry;
}

bool Material::CanDraw() const
{
    // A texture that isn't set is no obstacle; one that is set but not valid stops the drawing.
    if (mainTexture && !mainTexture->valid())
        return false;
    for (const auto& [name, tex] : textures_)
        if (tex && !tex->valid())
            return false;
    return true;
}

// The copy refers to the same textures, but its colours and numbers can change without touching
// the original.
std::shared_ptr<Material> Material::Clone() const
{
    auto m = std::make_shared<Material>(*this);
    // With the path kept, the copy would be saved as a reference to the original and its own
    // changes would be lost.
    m->resourcePath_.clear();
    m->version_ = 1;
    return m;
}

// All or nothing: one bad or unknown field gives null and the reason, never a half-read material.
// The result is neither cached nor given a path.
std::shared_ptr<Material> Material::FromJson(const nlohmann::ordered_json& json, std::string* error)
{
    auto m = std::make_shared<Material>();
    FieldReadContext ctx(nullptr);
    try {
        if (!json.is_object())
            throw FieldError("a material must be an object, got " + detail::JsonKind(json));
        for (const auto& [key, value] : json.items()) {
            // The inner try exists to put the field's name in front of the reason, as in `material
            // field "color": ...`; the outer one turns it into the return value.
            try {
                if (key == "name") {
                    FieldCodec<std::string>::Read(value, m->name, ctx);
                } else if (key == "shader") {
                    FieldCodec<std::string>::Read(value, m->shader_, ctx);
                } else if (key == "color") {
                    FieldCodec<Color>::Read(value, m->color, ctx);
                } else if (key == "mainTexture") {
                    FieldCodec<TextureRef>::Read(value, m->mainTexture, ctx);
                } else if (key == "mainTextureOffset") {
                    FieldCodec<glm::vec2>::Read(value, m->mainTextureOffset, ctx);
                } else if (key == "mainTextureScale") {
                    FieldCodec<glm::vec2>::Read(value, m->mainTextureScale, ctx);
                } else if (key == "renderQueue") {
                    FieldCodec<int>::Read(value, m->renderQueueOverride, ctx);
                } else if (key == "transparent") {
                    FieldCodec<bool>::Read(value, m->transparent, ctx);
                } else if (key == "additive") {
                    FieldCodec<bool>::Read(value, m->additive, ctx);
                } else if (key == "doubleSided") {
                    FieldCodec<bool>::Read(value, m->doubleSided, ctx);
                } else if (key == "floats" || key == "colors" || key == "textures") {
                    if (!value.is_object())
                        throw FieldError("expected an object of named values, got " + detail::JsonKind(value));
                    for (const auto& [pname, pvalue] : value.items()) {
                        if (key == "floats") {
                            float f = 0.0f;
                            FieldCodec<float>::Read(pvalue, f, ctx);
                            // Going through the setters keeps their special names: `_Color` under
                            // "colors" sets the main colour, so whichever of it and "color" comes
                            // later in the object wins.
                            m->SetFloat(pname, f);
                        } else if (key == "colors") {
                            Color c;
                            FieldCodec<Color>::Read(pvalue, c, ctx);
                            m->SetColor(pname, c);
                        } else {
                            TextureRef t;
                            FieldCodec<TextureRef>::Read(pvalue, t, ctx);
                            m->SetTexture(pname, std::move(t));
                        }
                    }
                } else {
                    // Refusing unknown keys makes a misspelt field an error instead of a silent
                    // default.
                    throw FieldError("unknown field");
                }
            } catch (const FieldError& e) {
                throw FieldError("material field \"" + key + "\": " + e.what());
            }
        }
    } catch (const FieldError& e) {
        if (error)
            *error = e.what();
        return nullptr;
    }
    return m;
}

// Writes the full contents even for a material that has a path; choosing the path instead is up to
// the codec below. The keys are the ones FromJson accepts, so a new field must be added to both.
nlohmann::ordered_json Material::ToJson() const
{
    FieldWriteContext ctx(nullptr);
    nlohmann::ordered_json j;
    if (!name.empty())
        j["name"] = name;
    j["shader"] = shader_;
    j["color"] = FieldCodec<Color>::Write(color, ctx);
    j["mainTexture"] = FieldCodec<TextureRef>::Write(mainTexture, ctx);
    j["mainTextureOffset"] = FieldCodec<glm::vec2>::Write(mainTextureOffset, ctx);
    j["mainTextureScale"] = FieldCodec<glm::vec2>::Write(mainTextureScale, ctx);
    // Left out when negative, which FromJson's untouched default then stands for.
    if (renderQueueOverride >= 0)
        j["renderQueue"] = renderQueueOverride;
    j["transparent"] = transparent;
    j["additive"] = additive;
    j["doubleSided"] = doubleSided;
    if (!floats_.empty()) {
        auto& o = j["floats"] = nlohmann::ordered_json::object();
        for (const auto& [k, v] : floats_)
            o[k] = v;
    }
    if (!colors_.empty()) {
        auto& o = j["colors"] = nlohmann::ordered_json::object();
        for (const auto& [k, v] : colors_)
            o[k] = FieldCodec<Color>::Write(v, ctx);
    }
    if (!textures_.empty()) {
        auto& o = j["textures"] = nlohmann::ordered_json::object();
        for (const auto& [k, v] : textures_)
            o[k] = FieldCodec<TextureRef>::Write(v, ctx);
    }
    return j;
}

// Failures are logged and not remembered, so the next call for the same path tries again.
std::shared_ptr<Material> Material::Load(std::string_view path, std::string* error)
{
    {
        // The lock ends with this block and is not held while the file is read and parsed.
        std::lock_guard lock(cacheMutex);
        if (auto it = cache.find(path); it != cache.end())
            return it->second;
    }
    std::string why;
    auto json = Resources::LoadJson(path, &why);
    std::shared_ptr<Material> m;
    if (!json) {
        why = "material not found or unreadable: " + std::string(path) + (why.empty() ? "" : " (" + why + ")");
    } else {
        m = FromJson(*json, &why);
        if (!m)
            why = std::string(path) + ": " + why;
    }
    if (!m) {
        Log::Error(why);
        if (error)
            *error = why;
        return nullptr;
    }
    if (m->name.empty()) {
        const auto slash = path.rfind('/');
        // A nameless material is called after the last part of its path: "a/b/Rock" becomes
        // "Rock".
        m->name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    // Set before the material enters the cache, so no other caller can get it without its path.
    m->resourcePath_ = std::string(path);
    std::lock_guard lock(cacheMutex);
    // Another thread may have loaded the same path meanwhile. emplace then keeps the earlier
    // material, and returning the entry instead of `m` gives both callers the same object.
    auto [it, inserted] = cache.emplace(std::string(path), m);
    return it->second;
}

void Material::ClearCache()
{
    std::lock_guard lock(cacheMutex);
    // Materials held elsewhere live on, but a later Load of their path makes a second, separate
    // object.
    cache.clear();
}

// A string gives the shared cached material, an object a new one for this field alone, and null
// clears the field.
void FieldCodec<MaterialRef>::Read(const nlohmann::ordered_json& v, MaterialRef& out, FieldReadContext&)
{
    if (v.is_null()) {
        out.reset();
        return;
    }
    std::string error;
    if (v.is_string()) {
        out = Material::Load(v.get<std::string>(), &error);
    } else if (v.is_object()) {
        out = Material::FromJson(v, &error);
    } else {
        throw FieldError("expected a material's resource path, a material object or null, got " + detail::JsonKind(v));
    }
    // A failed load or parse has already set `out` to null by the time this throws.
    if (!out)
        throw FieldError(error);
}

nlohmann::ordered_json FieldCodec<MaterialRef>::Write(const MaterialRef& v, const FieldWriteContext&)
{
    if (!v)
        return nullptr;
    // Only the reference is written, so changes made at run time to a loaded material are not
    // saved; Clone it first to keep them.
    if (!v->resourcePath().empty())
        return v->resourcePath();
    return v->ToJson();
}

} // namespace engine
