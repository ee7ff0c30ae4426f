/*
 * Loads the character table once and answers lookups from it. The first call to instance() reads
 * the document and passes it to FromJson, which yields a complete set or nothing, and the result
 * stays in one static pointer that SetInstance and ResetInstance replace or drop. GetCharacter,
 * current and ApplyOverrides go through instance(), so each of them can trigger the load. Parse
 * failures travel up as engine::FieldError, gaining a prefix at each level, and end as a single
 * message in FromJson. Entry pointers handed out point into the kept set and dangle once it is
 * replaced or reset.
 */
#include "shop/CharacterDataSet.h"

#include "core/GameData.h"
#include "core/InstancedDataSet.h"
#include "engine/scene/FieldCodec.h"

namespace korvan {

namespace {

std::unique_ptr<CharacterDataSet>& Kept()
{
    // A static inside the function is built on the first call, so code running during static
    // initialization elsewhere can't meet it unconstructed.
    static std::unique_ptr<CharacterDataSet> kept;
    return kept;
}

// Strict reader for one character's override list. It throws on the first bad entry, leaving the
// earlier ones in `out`; FromJson then discards the whole set, so the partial list is not seen by
// callers.
void ReadOverrides(const nlohmann::ordered_json& v, std::vector<CharacterDataSet::CharacterData::AudioClipOverride>& out,
                   engine::FieldReadContext& ctx)
{
    if (!v.is_array())
        throw engine::FieldError("expected an array, got " + engine::detail::JsonKind(v));
    out.clear();
    for (size_t i = 0; i < v.size(); ++i) {
        const auto& e = v[i];
        const std::string where = "override " + std::to_string(i);
        if (!e.is_object())
            throw engine::FieldError(where + ": expected an object");
        CharacterDataSet::CharacterData::AudioClipOverride entry;
        auto type = e.find("type");
        // A missing type and an unknown one both end as nullopt, so a single check covers them;
        // None is refused as well.
        auto parsed = type == e.end() ? std::nullopt : SoundEffect::ParseType(*type);
        if (!parsed || *parsed == SoundType::None)
            throw engine::FieldError(where + ": needs a known \"type\"");
        entry.type = *parsed;
        // "clips" is optional: without it the entry is kept with an empty clip list.
        if (auto clips = e.find("clips"); clips != e.end()) {
            try {
                engine::FieldCodec<std::vector<engine::AudioClipRef>>::Read(*clips, entry.clips, ctx);
            } catch (const engine::FieldError& err) {
                throw engine::FieldError(where + ": \"clips\": " + err.what());
            }
        }
        // A misspelled key such as "clip" fails here instead of silently leaving the override
        // without its clips.
        for (const auto& [key, value] : e.items())
            if (key != "type" && key != "clips")
                throw engine::FieldError(where + ": unknown field \"" + key + "\"");
        out.push_back(std::move(entry));
    }
}

} // namespace

std::string_view CharacterDataSet::CharacterName(int32_t character)
{
    switch (character) {
    case Zuda: return "Zuda";
    case Minty: return "Minty";
    case Unnamed: return "Unnamed";
    default: return {};
    }
}

// Both forms are matched against the same three values: 1 and "Minty" give Minty, while 1.0 and
// "minty" give nullopt. The number is compared as 64 bits, because 4294967297 cut down to 32 bits
// would pass for 1.
std::optional<CharacterDataSet::Character> CharacterDataSet::ParseCharacter(const nlohmann::ordered_json& value)
{
    for (Character c : {Zuda, Minty, Unnamed}) {
        if (value.is_number_integer() && value.get<int64_t>() == c)
            return c;
        if (value.is_string() && value.get<std::string>() == CharacterName(c))
            return c;
    }
    return std::nullopt;
}

CharacterDataSet* CharacterDataSet::instance()
{
    auto& kept = Kept();
    if (kept)
        return kept.get();
    std::string error;
    // A failed load leaves the kept pointer null, so the next call tries again. Only a load that
    // filled in a message is reported.
    auto document = datasets::LoadDocument(SET_NAME, &error);
    if (!document) {
        if (!error.empty())
            datasets::ReportBad(error);
        return nullptr;
    }
    kept = FromJson(*document, datasets::ResourcePath(SET_NAME), &error);
    if (!kept)
        datasets::ReportBad(error);
    return kept.get();
}

void CharacterDataSet::SetInstance(std::unique_ptr<CharacterDataSet> set)
{
    // The previous set is destroyed here. Passing null has the same effect as ResetInstance: the
    // next instance() call loads the document again.
    Kept() = std::move(set);
}

void CharacterDataSet::ResetInstance()
{
    Kept().reset();
}

const CharacterDataSet::CharacterData* CharacterDataSet::GetCharacter(int32_t index)
{
    CharacterDataSet* set = instance();
    // The sign is tested before the cast, since a negative index would become a huge size_t. With
    // two entries, index 2 is already outside.
    if (!set || index < 0 || static_cast<size_t>(index) >= set->data.size())
        return nullptr;
    return &set->data[static_cast<size_t>(index)];
}

const CharacterDataSet::CharacterData* CharacterDataSet::current()
{
    return GetCharacter(GameData::GetCharacter());
}

void CharacterDataSet::ApplyOverrides(std::vector<SoundEffect>& soundEffects)
{
    // Without a set or a matching entry the table of effects is left untouched.
    if (const CharacterData* character = current())
        SoundEffect::ApplyOverrides(soundEffects, character->sfxOverrides);
}

std::unique_ptr<CharacterDataSet> CharacterDataSet::FromJson(const nlohmann::ordered_json& document,
                                                             std::string_view source, std::string* error)
{
    using engine::FieldCodec;
    engine::FieldReadContext ctx(nullptr);
    auto set = std::make_unique<CharacterDataSet>();
    try {
        if (!document.is_object())
            throw engine::FieldError("a data set is a JSON object with a \"data\" array");
        // Unknown keys are errors at the top level and in each entry. An empty "data" array is
        // accepted and gives a set without characters.
        for (const auto& [key, value] : document.items())
            if (key != "data")
                throw engine::FieldError("unknown field \"" + key + "\"");
        auto data = document.find("data");
        if (data == document.end() || !data->is_array())
            throw engine::FieldError("a data set needs a \"data\" array");
        for (size_t i = 0; i < data->size(); ++i) {
            const auto& e = (*data)[i];
            const std::string where = "character " + std::to_string(i);
            if (!e.is_object())
                throw engine::FieldError(where + ": expected an object");
            CharacterData character;
            for (const auto& [key, value] : e.items()) {
                // Wraps each field so that its error names the place. A bad clip reads like: data
                // set "...": character 0, field "sfxOverrides": override 1: "clips": and then the
                // reason.
                try {
                    if (key == "name")
                        FieldCodec<std::string>::Read(value, character.name, ctx);
                    else if (key == "sfxOverrides")
                        ReadOverrides(value, character.sfxOverrides, ctx);
                    else if (key == "gameController")
                        FieldCodec<std::string>::Read(value, character.gameController, ctx);
                    else if (key == "frontEndBodyController")
                        FieldCodec<std::string>::Read(value, character.frontEndBodyController, ctx);
                    else if (key == "frontEndFaceController")
                        FieldCodec<std::string>::Read(value, character.frontEndFaceController, ctx);
                    else if (key == "costumePreviewBodyController")
                        FieldCodec<std::string>::Read(value, character.costumePreviewBodyController, ctx);
                    else if (key == "costumePreviewFaceController")
                        FieldCodec<std::string>::Read(value, character.costumePreviewFaceController, ctx);
                    else if (key == "face")
                        FieldCodec<std::string>::Read(value, character.face, ctx);
                    else if (key == "icon")
                        FieldCodec<std::string>::Read(value, character.icon, ctx);
                    else
                        throw engine::FieldError("unknown field");
                } catch (const engine::FieldError& err) {
                    throw engine::FieldError(where + ", field \"" + key + "\": " + err.what());
                }
            }
            // Fields absent from the entry keep their empty defaults; Costume::SetFace, for one,
            // takes an empty face path as having no face.
            set->data.push_back(std::move(character));
        }
    } catch (const engine::FieldError& err) {
        if (error)
            *error = "data set \"" + std::string(source) + "\": " + err.what();
        return nullptr;
    }
    return set;
}

} // namespace korvan
