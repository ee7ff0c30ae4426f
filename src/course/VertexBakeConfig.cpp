/*
 * Maps source materials to bake groups and keeps the baked meshes of each theme in memory and,
 * when a cache version is set, in a cache file. FromResource reads a config and enables it, which
 * builds the material lookup. TryGetMeshes switches to the wanted theme, reading its file if it is
 * not stashed in memory, and AddMeshes stores a new bake and appends it to that file. One theme is
 * current at a time, and currentTheme_, bakedMeshes_, endOfCache_ and binWriter_ belong to it and
 * must change together.
 */
#include "course/VertexBakeConfig.h"

#include <filesystem>
#include <system_error>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/Material.h"
#include "engine/render/Mesh.h"

namespace korvan {

// Holds the enabled configs as plain pointers for the calls that work on all bakes; Disable, which
// the destructor also calls, takes them out.
std::set<VertexBakeConfig*> VertexBakeConfig::configs_;

namespace {

// Owns the configs by resource path. std::less<> allows a lookup by string_view without building a
// string.
std::map<std::string, std::unique_ptr<VertexBakeConfig>, std::less<>>& Loaded()
{
    static std::map<std::string, std::unique_ptr<VertexBakeConfig>, std::less<>> loaded;
    return loaded;
}

// Throws on a wrong shape, which LoadJson turns into its error text. Alpha is 1 when left out.
engine::Color ReadColor(const nlohmann::ordered_json& v)
{
    if (!v.is_array() || v.size() < 3 || v.size() > 4)
        throw std::runtime_error("a colour is [r, g, b] or [r, g, b, a]");
    return {v[0].get<float>(), v[1].get<float>(), v[2].get<float>(), v.size() == 4 ? v[3].get<float>() : 1.0f};
}

glm::vec2 ReadVec2(const nlohmann::ordered_json& v)
{
    if (!v.is_array() || v.size() != 2)
        throw std::runtime_error("a 2D vector is [x, y]");
    return {v[0].get<float>(), v[1].get<float>()};
}

} // namespace

VertexChannels VertexBakeConfig::BakeGroup::GetOutputChannels() const
{
    VertexChannels c = VertexChannels::None;
    if (target.outputColors)
        c = c | VertexChannels::Colors;
    if (target.outputNormals)
        c = c | VertexChannels::Normals;
    if (target.outputUVs)
        c = c | VertexChannels::UVs;
    return c;
}

VertexBakeConfig::~VertexBakeConfig()
{
    Disable();
}

// Groups are collected aside and moved in at the end, so a bad value leaves bakeGroups as it was;
// name and cacheVersion are assigned as soon as they are met.
bool VertexBakeConfig::LoadJson(const nlohmann::ordered_json& json, std::string* error)
{
    try {
        if (!json.is_object())
            throw std::runtime_error("the asset is not an object");
        std::vector<BakeGroup> groups;
        for (const auto& [key, value] : json.items()) {
            if (key == "name") {
                name = value.get<std::string>();
            } else if (key == "cacheVersion") {
                cacheVersion = value.get<std::string>();
            } else if (key == "type") {
                continue;
            } else if (key == "bakeGroups") {
                for (const auto& g : value) {
                    BakeGroup group;
                    // Reading with at() makes a key required, since it throws when the key is
                    // absent; value() falls back to the default of the field.
                    for (const auto& s : g.at("sources")) {
                        BakeSource src;
                        src.material = s.at("material").get<std::string>();
                        src.light = s.value("light", src.light);
                        src.tint = s.value("tint", src.tint);
                        src.offsetUVs = s.value("offsetUVs", src.offsetUVs);
                        if (s.contains("color"))
                            src.color = ReadColor(s["color"]);
                        if (s.contains("textureScale"))
                            src.textureScale = ReadVec2(s["textureScale"]);
                        if (s.contains("textureOffset"))
                            src.textureOffset = ReadVec2(s["textureOffset"]);
                        group.sources.push_back(std::move(src));
                    }
                    const auto& t = g.at("target");
                    group.target.material = t.at("material").get<std::string>();
                    group.target.outputColors = t.value("outputColors", group.target.outputColors);
                    group.target.outputNormals = t.value("outputNormals", group.target.outputNormals);
                    group.target.outputUVs = t.value("outputUVs", group.target.outputUVs);
                    groups.push_back(std::move(group));
                }
            } else {
                throw std::runtime_error("unknown field \"" + key + "\"");
            }
        }
        bakeGroups = std::move(groups);
        return true;
    } catch (const std::exception& e) {
        if (error)
            *error = e.what();
        return false;
    }
}

// The pointer returned belongs to Loaded and is valid until ClearLoaded. A failed path is not
// remembered, so the next call reads it again.
VertexBakeConfig* VertexBakeConfig::FromResource(std::string_view path)
{
    auto& loaded = Loaded();
    if (auto it = loaded.find(path); it != loaded.end())
        return it->second.get();
    std::string error;
    auto json = engine::Resources::LoadJson(path, &error);
    if (!json) {
        engine::Log::Error("VertexBakeConfig: cannot read \"" + std::string(path) + "\": " + error);
        return nullptr;
    }
    auto config = std::make_unique<VertexBakeConfig>();
    if (!config->LoadJson(*json, &error)) {
        engine::Log::Error("VertexBakeConfig: \"" + std::string(path) + "\": " + error);
        return nullptr;
    }
    // The name must be settled before Enable, which creates the file cache under it.
    if (config->name.empty()) {
        const auto slash = path.rfind('/');
        config->name = std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
    }
    config->Enable();
    VertexBakeConfig* raw = config.get();
    loaded.emplace(std::string(path), std::move(config));
    return raw;
}

void VertexBakeConfig::ClearLoaded()
{
    // Destroying the configs runs Disable on each, which closes open files and releases the
    // meshes.
    Loaded().clear();
}

void VertexBakeConfig::Enable()
{
    // Enabling again while baked meshes are held keeps them and their theme; otherwise the config
    // starts with no current theme.
    if (!bakedMeshes_ || bakedMeshes_->empty()) {
        Save();
        currentTheme_.reset();
        bakedMeshes_.reset();
        endOfCache_ = -1;
    }
    // Without a cache version the bakes live in memory only. CACHE_FORMAT is part of the version,
    // so a change in the record layout changes the version too.
    if (!cacheVersion.empty() && !cache_)
        cache_ = std::make_unique<FileCache>(name, cacheVersion + CACHE_FORMAT);
    configs_.insert(this);
    targetMaterials_.clear();
    for (auto& group : bakeGroups) {
        for (auto& src : group.sources) {
            // Values from an existing material asset replace those given in the JSON, which remain
            // in use when the asset is absent.
            if (!engine::Resources::Exists(src.material))
                continue;
            if (auto material = engine::Material::Load(src.material)) {
                src.color = material->color;
                src.textureScale = material->mainTextureScale;
                src.textureOffset = material->mainTextureOffset;
            }
        }
        std::shared_ptr<engine::Material> target;
        if (engine::Resources::Exists(group.target.material))
            target = engine::Material::Load(group.target.material);
        if (!target) {
            // A target without an asset gets an unlit material under its name, so targetMaterials_
            // keeps one entry per group and the same indices as bakeGroups.
            target = std::make_shared<engine::Material>("Unlit");
            target->name = group.target.material;
        }
        targetMaterials_.push_back(std::move(target));
    }
    srcLookup_.clear();
    for (size_t g = 0; g < bakeGroups.size(); ++g) {
        for (size_t j = 0; j < bakeGroups[g].sources.size(); ++j) {
            const std::string& material = bakeGroups[g].sources[j].material;
            // Group and source share one number: group 2, source 5 is stored as 2 * 65536 + 5 =
            // 131077. GetBakeSource splits it again.
            if (!srcLookup_.emplace(material, static_cast<int32_t>(g * 65536 + j)).second) {
                // A repeated material stops the build: its first entry stays, and sources after
                // the repeat are not entered.
                engine::Log::Error("VertexBakeConfig \"" + name + "\": the material \"" + material +
                                   "\" is a source twice");
                return;
            }
        }
    }
}

void VertexBakeConfig::Disable()
{
    Unload(std::nullopt);
    configs_.erase(this);
}

// Needs a current theme, since currentTheme_ is dereferenced unchecked.
std::string VertexBakeConfig::FileName() const
{
    return *currentTheme_ + FILE_EXTENSION;
}

void VertexBakeConfig::Load(std::string_view themeName)
{
    if (currentTheme_ && *currentTheme_ == themeName)
        return;
    // The old theme has to be stashed before the new one is brought in, because both use the same
    // members.
    StashTheme();
    if (TryUnstashTheme(std::string(themeName)))
        return;
    // These are set before the cache is read: FileName builds on currentTheme_, and LoadAllMeshes
    // fills bakedMeshes_. endOfCache_ at 0 means that no group has been read yet and writing may
    // start at the beginning of the file.
    currentTheme_ = std::string(themeName);
    bakedMeshes_.emplace();
    endOfCache_ = 0;
    if (cache_ && cache_->usable() && FileCache::IsPlainName(FileName()))
        cache_->Load(FileName(), [this](const std::vector<uint8_t>& bytes) { return LoadAllMeshes(bytes); });
}

// Reads groups of a key, a count byte and that many slots until the bytes run out. On damage it
// returns false but keeps the groups read so far, with endOfCache_ at the end of the last whole
// one, which is where SaveMeshes cuts the file and goes on.
bool VertexBakeConfig::LoadAllMeshes(const std::vector<uint8_t>& bytes)
{
    if (!bakedMeshes_)
        bakedMeshes_.emplace();
    BinaryReader reader(bytes);
    VertexFilteredMeshInfo record;
    try {
        while (reader.Position() < reader.Length()) {
            const size_t start = reader.Position();
            const uint32_t keyLength = reader.Read7BitEncodedInt();
            // The length is checked against the bytes left before a string of that size is read.
            // The reader then goes back, because ReadString reads the length prefix again.
            if (keyLength > reader.Remaining())
                return false;
            reader.Seek(start);
            std::string key = reader.ReadString(keyLength);
            const uint8_t count = reader.ReadByte();
            MeshList meshes;
            if (count != 0) {
                meshes.resize(count);
                for (auto& slot : meshes) {
                    if (reader.Remaining() == 0)
                        return false;
                    // A zero byte stands for an empty slot. It is looked at without being
                    // consumed, since a byte other than zero is the start of the record.
                    if (reader.Data()[reader.Position()] == 0) {
                        reader.ReadByte();
                        continue;
                    }
                    std::string error;
                    if (!record.Read(reader, &error)) {
                        if (!error.empty())
                            engine::Log::Error(error);
                        return false;
                    }
                    slot = record.ToMesh(true);
                }
            }
            // When a key appears twice in the file, the first group wins.
            bakedMeshes_->try_emplace(std::move(key), std::move(meshes));
            // Moved only after a complete group, so a half-read one stays beyond the mark.
            endOfCache_ = static_cast<int64_t>(reader.Position());
        }
    } catch (const BinaryReader::Error&) {
        return false;
    }
    return true;
}

// An empty theme name means the current theme. True with an empty list means that the bake is
// known and has no meshes, while false means that it is not known. The pointer leads into the
// current theme's map and must not be kept past an unload.
bool VertexBakeConfig::TryGetMeshes(std::string_view themeName, std::string_view bakeName, MeshList*& meshes)
{
    meshes = nullptr;
    if (!themeName.empty() && (!currentTheme_ || *currentTheme_ != themeName))
        Load(themeName);
    if (!bakedMeshes_)
        return false;
    auto it = bakedMeshes_->find(bakeName);
    if (it == bakedMeshes_->end())
        return false;
    meshes = &it->second;
    return true;
}

void VertexBakeConfig::AddMeshes(std::string_view themeName, std::string_view bakeName, const InfoList* infos,
                                 MeshList meshes)
{
    (void)themeName; // the records always go to the current theme's file
    SaveMeshes(bakeName, infos);
    if (!bakedMeshes_)
        return;
    // An existing entry is kept, in line with LoadAllMeshes, where the first group of a key wins
    // as well.
    bakedMeshes_->try_emplace(std::string(bakeName), std::move(meshes));
}

void VertexBakeConfig::SaveMeshes(std::string_view key, const InfoList* infos)
{
    if (!currentTheme_ || !cache_ || !cache_->usable())
        return;
    if (infos && infos->size() > 255) {
        // The count is one byte: a longer list cannot be written truthfully.
        engine::Log::Error("VertexBakeConfig \"" + name + "\": \"" + std::string(key) + "\" has " +
                           std::to_string(infos->size()) + " entries, more than a cache group holds; not cached");
        return;
    }
    // The file is opened at the first record after a load or a Save, and the writer then stays
    // open for the following ones.
    if (!binWriter_) {
        if (endOfCache_ < 0 || !FileCache::IsPlainName(FileName()))
            return;
        binWriter_ = cache_->OpenWrite(FileName());
        if (!binWriter_)
            return;
        // Closed so that the file can be resized by its path. It is reopened for both reading and
        // writing because opening for output alone would empty it.
        binWriter_->close();
        std::error_code ec;
        const auto path = cache_->GetPath() / FileName();
        const auto size = std::filesystem::file_size(path, ec);
        if (ec || static_cast<int64_t>(size) < endOfCache_) {
            // A file shorter than what was read has changed under us: start afresh.
            endOfCache_ = 0;
        }
        // Cuts off what lies beyond the last whole group: with 1000 bytes in the file and
        // endOfCache_ at 820, the last 180 go and the new record starts at 820. Left in place, a
        // damaged tail would stop LoadAllMeshes before it reached the new records.
        std::filesystem::resize_file(path, static_cast<uintmax_t>(endOfCache_), ec);
        binWriter_->open(path, std::ios::binary | std::ios::in | std::ios::out);
        if (ec || !*binWriter_) {
            binWriter_.reset();
            return;
        }
        binWriter_->seekp(0, std::ios::end);
    }
    // The group is built in memory first, so it goes to the file in a single write.
    BinaryWriter w;
    w.WriteString(key);
    if (!infos) {
        w.WriteByte(0);
    } else {
        w.WriteByte(static_cast<uint8_t>(infos->size()));
        for (const auto& info : *infos) {
            if (info)
                info->Write(w);
            else
                w.WriteByte(0);
        }
    }
    binWriter_->write(reinterpret_cast<const char*>(w.Bytes().data()), static_cast<std::streamsize>(w.Position()));
    if (!*binWriter_) {
        // Without a writer, the next save reopens the file and cuts it back to endOfCache_, which
        // removes a partly written group.
        binWriter_.reset();
        return;
    }
    if (infos)
        endOfCache_ = static_cast<int64_t>(binWriter_->tellp());
}

void VertexBakeConfig::GetBakeSource(std::string_view material, int& group, int& source) const
{
    group = -1;
    source = -1;
    auto it = srcLookup_.find(std::string(material));
    if (it == srcLookup_.end())
        return;
    // 131077 gives group 2 and source 5.
    group = it->second >> 16;
    source = it->second & 0xFFFF;
}

void VertexBakeConfig::GetBakeSource(const engine::Material* material, int& group, int& source) const
{
    group = -1;
    source = -1;
    if (!material)
        return;
    // Sources are looked up by resource path; a material without one is looked up by its name.
    GetBakeSource(material->resourcePath().empty() ? std::string_view(material->name)
                                                    : std::string_view(material->resourcePath()),
                  group, source);
}

std::shared_ptr<engine::Material> VertexBakeConfig::TargetMaterial(size_t group) const
{
    return group < targetMaterials_.size() ? targetMaterials_[group] : nullptr;
}

std::string VertexBakeConfig::TargetMaterialName(size_t group) const
{
    if (group >= bakeGroups.size())
        return {};
    const std::string& path = bakeGroups[group].target.material;
    const auto slash = path.rfind('/');
    // A target "A/B/Rock" gives "Rock"; a path without a slash is returned whole.
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Closes the file but keeps theme and meshes, so a later SaveMeshes can open it again at
// endOfCache_.
void VertexBakeConfig::Save()
{
    if (currentTheme_ && binWriter_) {
        binWriter_->flush();
        binWriter_->close();
        binWriter_.reset();
    }
}

void VertexBakeConfig::StashTheme()
{
    if (!currentTheme_)
        return;
    // The writer is tied to the current theme's file; left open, it would receive the next theme's
    // records.
    Save();
    themeStashes_[*currentTheme_] = bakedMeshes_ ? std::move(*bakedMeshes_) : decltype(themeStashes_)::mapped_type{};
    currentTheme_.reset();
    bakedMeshes_.reset();
    endOfCache_ = -1;
}

// Overwrites the current theme's members, so the caller must have stashed or unloaded that theme
// first.
bool VertexBakeConfig::TryUnstashTheme(const std::string& themeName)
{
    auto it = themeStashes_.find(themeName);
    if (it == themeStashes_.end())
        return false;
    bakedMeshes_ = std::move(it->second);
    themeStashes_.erase(it);
    currentTheme_ = themeName;
    // No write position is known for a theme from the stash: SaveMeshes opens no file at -1, and
    // meshes added from here on stay in memory.
    endOfCache_ = -1;
    return true;
}

void VertexBakeConfig::UnloadCurrent()
{
    Save();
    if (bakedMeshes_) {
        for (auto& [key, meshes] : *bakedMeshes_) {
            for (auto& mesh : meshes) {
                if (mesh) {
                    // The meshes are emptied explicitly, so other holders of the same mesh are
                    // left with an empty one.
                    mesh->Clear();
                    mesh->ReleaseGpu();
                }
            }
        }
    }
    currentTheme_.reset();
    bakedMeshes_.reset();
    endOfCache_ = -1;
}

// Releases the current and the stashed themes except unlessTheme, which ends up current if it was
// held at all. With A current, B and C stashed and A to be kept, A is stashed, B and C are
// released in turn, and A is brought back.
void VertexBakeConfig::Unload(std::optional<std::string> unlessTheme)
{
    if (unlessTheme && currentTheme_ == unlessTheme) {
        if (themeStashes_.empty())
            return;
        StashTheme();
    }
    if (currentTheme_)
        UnloadCurrent();
    // The names are gathered first because TryUnstashTheme erases from the map this loop walks
    // through.
    std::vector<std::string> names;
    for (const auto& [theme, meshes] : themeStashes_) {
        if (theme != unlessTheme)
            names.push_back(theme);
    }
    for (const auto& theme : names) {
        // UnloadCurrent works on the current theme, so each stashed one is made current before its
        // release.
        TryUnstashTheme(theme);
        UnloadCurrent();
    }
    if (unlessTheme)
        TryUnstashTheme(*unlessTheme);
}

void VertexBakeConfig::SaveAllBakes()
{
    for (VertexBakeConfig* config : configs_) {
        if (!config->IsSaved())
            config->Save();
    }
}

void VertexBakeConfig::UnloadAllBakes(std::optional<std::string> unlessTheme)
{
    // Unload leaves configs_ unchanged, which this loop relies on; Disable would erase from it.
    for (VertexBakeConfig* config : configs_)
        config->Unload(unlessTheme);
}

} // namespace korvan
