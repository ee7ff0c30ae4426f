/*
 * Turns JSON object trees, and files of other formats through registered readers, into GameObject
 * trees, and turns trees back into JSON. Bad input is thrown as TemplateError while a tree is
 * built; BuildTrees catches it, destroys the partial trees and reports through Fail. Load does its
 * work in one call and keeps the template by path. The async loads go through StartBatch: workers
 * fill the items of a shared Batch, and Pump, posted again and again to the main thread, builds
 * them in order under a budget. The cache, the reader table and the budget are plain statics for
 * the main thread; the prefetch hook is atomic because workers read it.
 */
#include "engine/scene/Templates.h"

#include <algorithm>
#include <atomic>
#include <map>
#include <mutex>
#include <optional>

#include "engine/scene/ComponentRegistry.h"
#include "engine/scene/GameObject.h"
#include "engine/base/LayerMask.h"
#include "engine/base/Log.h"
#include "engine/base/MainThread.h"
#include "engine/base/Quaternion.h"
#include "engine/io/Resources.h"
#include "engine/scene/Scene.h"
#include "engine/base/ThreadPool.h"
#include "engine/base/Time.h"
#include "engine/scene/Transform.h"
#include "engine/scene/internal/Runtime.h"

namespace engine {

namespace {
using Json = nlohmann::ordered_json;

// Carries a finished message out of any depth of parsing. It does not derive from std::exception,
// so only a handler that names it, as in BuildTrees, stops it.
struct TemplateError {
    std::string message;
};

// The static is made on first use, so it does not depend on the order in which source files are
// initialised. std::less<> lets find take a string_view without making a string. An entry can
// outlast its object, so a found entry must still be tested for null.
std::map<std::string, Ref<GameObject>, std::less<>>& Cache()
{
    static std::map<std::string, Ref<GameObject>, std::less<>> cache;
    return cache;
}

std::string Quote(std::string_view s) { return "\"" + std::string(s) + "\""; }

// The tail of the "no such field" message: a type with fields speed and target gives "its fields
// are speed, target".
std::string FieldList(const ComponentType& type)
{
    if (type.fields().empty())
        return "it has no fields";
    std::string out = "its fields are ";
    for (size_t i = 0; i < type.fields().size(); ++i) {
        if (i)
            out += ", ";
        out += type.fields()[i]->name();
    }
    return out;
}

// Takes exactly three numbers, integers included, and converts each to float. `where` is the start
// of the message if it throws.
glm::vec3 ReadVec3(const Json& v, const std::string& where)
{
    if (!v.is_array() || v.size() != 3)
        throw TemplateError{where + ": expected an array of 3 numbers, got " + detail::JsonKind(v)};
    glm::vec3 r;
    for (int i = 0; i < 3; ++i) {
        if (!v[static_cast<size_t>(i)].is_number())
            throw TemplateError{where + ": expected an array of 3 numbers, got " + detail::JsonKind(v)};
        r[i] = v[static_cast<size_t>(i)].get<float>();
    }
    return r;
}

// One Builder serves all trees of a BuildTrees call, so that an error in a later tree can also
// take back the earlier ones.
class Builder {
public:
    Builder(std::string source, Scene& scene) : source_(std::move(source)), scene_(scene) {}

    // Builds one tree (not yet in the scene's root list when `parent` is null).
    // Depth first with a stack of its own, so that no nesting of "children"
    // can exhaust the call stack; objects are made in the same order as a
    // recursive walk would make them.
    GameObject* Build(const Json& root, Transform* parent, const std::string& parentPath, FieldReadContext*& ctx,
                      std::unique_ptr<FieldReadContext>& ownedCtx)
    {
        // `node` points into the caller's document, which must stay unchanged until Build returns.
        // The path is shared because all children of an object have the same one, and a wide array
        // would otherwise copy it for each child.
        struct Pending {
            const Json* node;
            Transform* parent;
            std::shared_ptr<const std::string> parentPath;
        };
        std::vector<Pending> stack;
        stack.push_back({&root, parent, std::make_shared<const std::string>(parentPath)});
        GameObject* top = nullptr;
        while (!stack.empty()) {
            // The entry is moved out before the pop, because the pushes further down may
            // reallocate the stack.
            Pending next = std::move(stack.back());
            stack.pop_back();
            std::string path;
            GameObject* go = BuildOne(*next.node, next.parent, *next.parentPath, ctx, ownedCtx, path);
            // The first object made is the root, since it is the only entry when the loop starts.
            if (!top)
                top = go;
            if (auto it = next.node->find("children"); it != next.node->end()) {
                if (!it->is_array())
                    throw TemplateError{Where(path) + ": \"children\" must be an array, got " + detail::JsonKind(*it)};
                auto shared = std::make_shared<const std::string>(std::move(path));
                // Pushed backwards because the stack hands out the last entry first: children A, B
                // are pushed as B, A, so A and its whole subtree are built before B.
                for (size_t i = it->size(); i-- > 0;)
                    stack.push_back({&(*it)[i], go->transform(), shared});
            }
        }
        return top;
    }

private:
    // One object with its own keys; its children are left to Build.
    GameObject* BuildOne(const Json& node, Transform* parent, const std::string& parentPath, FieldReadContext*& ctx,
                         std::unique_ptr<FieldReadContext>& ownedCtx, std::string& pathOut)
    {
        if (!node.is_object())
            throw TemplateError{Where(parentPath) + ": an object must be a JSON object, got " + detail::JsonKind(node)};
        std::string name = "GameObject";
        if (auto it = node.find("name"); it != node.end()) {
            if (!it->is_string())
                throw TemplateError{Where(parentPath) + ": \"name\" must be a text, got " + detail::JsonKind(*it)};
            name = it->get<std::string>();
        }
        const std::string path = parentPath.empty() ? name : parentPath + "/" + name;
        const std::string where = Where(path);
        // Keys are checked before the object is made, so a misspelt key is refused with nothing to
        // undo for this node, instead of being silently ignored.
        for (const auto& [key, value] : node.items()) {
            (void)value;
            if (key != "name" && key != "active" && key != "layer" && key != "tag" && key != "transform" &&
                key != "components" && key != "children")
                throw TemplateError{where + ": unknown key " + Quote(key) +
                                    " (an object has name, active, layer, tag, transform, components, children)"};
        }

        // The new object is attached to its parent or listed in built_ before its other keys are
        // read. Any later throw then leaves it reachable from a listed root, which is how Discard
        // finds it.
        GameObject* go = GameObjectAccess::New(name, &scene_);
        if (parent)
            GameObjectAccess::AttachChild(*parent, *go->transform());
        else
            built_.push_back(go);
        // Only the root finds no context: it makes one bound to itself, and every object below
        // reuses it. After a successful Build the caller's pointer is therefore never null.
        if (!ctx) {
            ownedCtx = std::make_unique<FieldReadContext>(go);
            ctx = ownedCtx.get();
        }

        if (auto it = node.find("active"); it != node.end()) {
            if (!it->is_boolean())
                throw TemplateError{where + ": \"active\" must be true or false, got " + detail::JsonKind(*it)};
            GameObjectAccess::SetActiveSelfRaw(*go, it->get<bool>());
        }
        if (auto it = node.find("layer"); it != node.end()) {
            // Stays -1 for a number out of range, so that one check below refuses bad numbers and
            // bad lookup results alike. For 4294967296 the range test fails, layer remains -1 and
            // the message shows the number as written, where a plain cast to int could have
            // wrapped it to 0.
            int layer = -1;
            if (it->is_number_integer()) {
                // Read wide, so that a number past the int range is refused rather than wrapped.
                const bool inRange = it->is_number_unsigned()
                                         ? it->get<uint64_t>() < static_cast<uint64_t>(LayerMask::LAYER_COUNT)
                                         : it->get<int64_t>() >= 0 && it->get<int64_t>() < LayerMask::LAYER_COUNT;
                if (inRange)
                    layer = static_cast<int>(it->get<int64_t>());
            } else if (it->is_string()) {
                layer = LayerMask::NameToLayer(it->get<std::string>());
            } else {
                throw TemplateError{where + ": \"layer\" must be a layer name or number, got " + detail::JsonKind(*it)};
            }
            if (layer < 0 || layer >= LayerMask::LAYER_COUNT)
                throw TemplateError{where + ": no layer " + it->dump() + " in the layer table"};
            GameObjectAccess::SetLayerRaw(*go, layer);
        }
        if (auto it = node.find("tag"); it != node.end()) {
            if (!it->is_string())
                throw TemplateError{where + ": \"tag\" must be a text, got " + detail::JsonKind(*it)};
            go->SetTag(it->get<std::string>());
        }
        if (auto it = node.find("transform"); it != node.end())
            ReadTransform(*it, *go->transform(), where);
        if (auto it = node.find("components"); it != node.end()) {
            if (!it->is_array())
                throw TemplateError{where + ": \"components\" must be an array, got " + detail::JsonKind(*it)};
            for (size_t i = 0; i < it->size(); ++i)
                ReadComponent((*it)[i], *go, where, i, *ctx);
        }
        // Handed back so that Build can give the children their parent path without working it out
        // again.
        pathOut = path;
        return go;
    }

public:

    // Destroys what was built after an error (nothing woke).
    void Discard()
    {
        // Only roots are listed; the children hang beneath them.
        for (GameObject* go : built_)
            internal::DestroyGameObjectNow(*go, false);
        built_.clear();
    }

    // Leaves built_ empty, so the trees are the caller's and a later Discard would not touch them.
    std::vector<GameObject*> TakeBuilt() { return std::exchange(built_, {}); }

private:
    // An empty path, as for a root that is not an object, gives the source alone; otherwise the
    // result reads like: template "a.json": object "Cone/Tip".
    std::string Where(const std::string& path) const
    {
        return source_ + (path.empty() ? std::string() : ": object " + Quote(path));
    }

    void ReadTransform(const Json& t, Transform& tr, const std::string& where)
    {
        if (!t.is_object())
            throw TemplateError{where + ": \"transform\" must be an object, got " + detail::JsonKind(t)};
        // Keys not given leave the new transform's own values in place, which is what lets
        // WriteNode omit defaults.
        for (const auto& [key, value] : t.items()) {
            const std::string w = where + ": transform " + key;
            if (key == "position") {
                tr.SetLocalPosition(ReadVec3(value, w));
            } else if (key == "scale") {
                tr.SetLocalScale(ReadVec3(value, w));
            } else if (key == "rotation") {
                glm::quat q;
                // Rotation goes through the same codec as quaternion fields, so both accept the
                // same forms. The codec wants a context, and there is no root object to give it
                // here. Its FieldError is turned into a TemplateError because BuildTrees handles
                // no FieldError from Build.
                FieldReadContext dummy(nullptr);
                try {
                    FieldCodec<glm::quat>::Read(value, q, dummy);
                } catch (const FieldError& e) {
                    throw TemplateError{w + ": " + e.what()};
                }
                tr.SetLocalRotation(q);
            } else {
                throw TemplateError{where + ": unknown transform key " + Quote(key) +
                                    " (a transform has position, rotation, scale)"};
            }
        }
    }

    void ReadComponent(const Json& c, GameObject& go, const std::string& where, size_t index, FieldReadContext& ctx)
    {
        // Until the type is known the component can only be named by its position, as in
        // "component 0"; after that `cw` names it by type.
        const std::string at = where + ": component " + std::to_string(index);
        if (!c.is_object())
            throw TemplateError{at + ": must be an object, got " + detail::JsonKind(c)};
        auto typeIt = c.find("type");
        if (typeIt == c.end() || !typeIt->is_string())
            throw TemplateError{at + ": needs a \"type\" text"};
        const std::string typeName = typeIt->get<std::string>();
        const std::string cw = where + ": component " + Quote(typeName);
        if (typeName == "Transform")
            throw TemplateError{cw + ": the transform is given by the object's \"transform\" key"};
        const ComponentType* type = ComponentRegistry::Find(typeName);
        if (!type)
            throw TemplateError{cw + ": no component type is registered by that name"};
        std::unique_ptr<Component> made = type->Create();
        if (!made)
            throw TemplateError{cw + ": this type cannot be made from a template"};
        // The component is handed to the object before its fields are read, so an error in a field
        // leaves nothing loose: it goes with the object. `made` is empty from here on, and `comp`
        // is the pointer to use.
        Component* comp = GameObjectAccess::AddRaw(go, *type, std::move(made));
        for (const auto& [key, value] : c.items()) {
            if (key == "type")
                continue;
            if (key == "enabled") {
                if (!value.is_boolean())
                    throw TemplateError{cw + ": \"enabled\" must be true or false, got " + detail::JsonKind(value)};
                ComponentAccess::SetEnabledRaw(*comp, value.get<bool>());
            } else if (key == "fields") {
                if (!value.is_object())
                    throw TemplateError{cw + ": \"fields\" must be an object, got " + detail::JsonKind(value)};
                for (const auto& [fieldName, fieldValue] : value.items()) {
                    const ComponentField* field = type->FindField(fieldName);
                    const std::string fw = cw + ": field " + Quote(fieldName);
                    if (!field)
                        throw TemplateError{fw + ": no such field; " + FieldList(*type)};
                    // Tells the context which field is being read. Errors from Read get this
                    // prefix just below, but BuildTrees passes on those from RunDeferred as they
                    // stand, without adding a location.
                    ctx.currentLocation = fw;
                    try {
                        field->Read(fieldValue, *comp, ctx);
                    } catch (const FieldError& e) {
                        throw TemplateError{fw + ": " + e.what()};
                    }
                }
            } else {
                throw TemplateError{cw + ": unknown key " + Quote(key) + " (a component has type, enabled, fields)"};
            }
        }
    }

    std::string source_;
    Scene& scene_;
    // Roots only, in the order built, until Discard or TakeBuilt empties the list.
    std::vector<GameObject*> built_;
};

// The message is logged even when the caller passes no `error`. On success `error` is left
// untouched, so callers must judge by the return value.
void Fail(std::string* error, const std::string& message)
{
    Log::Error(message);
    if (error)
        *error = message;
}

// Builds every tree of `objects` into the scene's list (not its roots);
// on error nothing is left.
bool BuildTrees(Scene& scene, const std::vector<const Json*>& objects, std::string_view source,
                std::vector<GameObject*>& out, std::string* error)
{
    Builder builder{std::string(source), scene};
    try {
        for (const Json* node : objects) {
            // Each tree gets a fresh context, so work put off by one tree's fields is not mixed
            // with another's. `owned` keeps it alive until the deferred work has run.
            FieldReadContext* ctx = nullptr;
            std::unique_ptr<FieldReadContext> owned;
            builder.Build(*node, nullptr, "", ctx, owned);
            try {
                // Runs once the whole tree exists. An object's fields are read before its children
                // are built, so a field naming something further down, such as "Top/Tip", could
                // not find it during Build.
                ctx->RunDeferred();
            } catch (const FieldError& e) {
                throw TemplateError{e.what()};
            }
        }
    } catch (const TemplateError& e) {
        // One bad tree discards all of them, including those already complete, and `out` is not
        // written.
        builder.Discard();
        Fail(error, e.message);
        return false;
    }
    out = builder.TakeBuilt();
    return true;
}

// One object's own keys; its children are added by WriteTree.
Json WriteNode(const GameObject& go, const FieldWriteContext& ctx)
{
    // Values equal to the reader's defaults are left out, so a plain object is written as its name
    // alone. A default changed here must change in the reader too, or files read back differently.
    Json node = Json::object();
    node["name"] = go.name();
    if (!go.activeSelf())
        node["active"] = false;
    if (go.layer() != 0) {
        std::string layerName = LayerMask::LayerToName(go.layer());
        // A layer without a name is written as its number; BuildOne accepts either.
        node["layer"] = layerName.empty() ? Json(go.layer()) : Json(layerName);
    }
    if (go.tag() != "Untagged")
        node["tag"] = go.tag();
    const Transform* t = go.transform();
    Json tr = Json::object();
    const glm::vec3 p = t->localPosition();
    const glm::quat q = t->localRotation();
    const glm::vec3 s = t->localScale();
    if (p != glm::vec3(0.0f))
        tr["position"] = Json::array({p.x, p.y, p.z});
    // The glm constructor takes w first, so this is the identity rotation, while the array is
    // written as x, y, z, w.
    if (q != glm::quat(1.0f, 0.0f, 0.0f, 0.0f))
        tr["rotation"] = Json::array({q.x, q.y, q.z, q.w});
    if (s != glm::vec3(1.0f))
        tr["scale"] = Json::array({s.x, s.y, s.z});
    if (!tr.empty())
        node["transform"] = std::move(tr);
    Json comps = Json::array();
    // Index 0 is passed over because the transform is written under its own key, and ReadComponent
    // refuses a component of type "Transform".
    for (size_t i = 1; i < go.componentCount(); ++i) {
        const Component* c = go.GetComponentAt(i);
        const ComponentType& type = c->type();
        // ReadComponent finds types by name, so an unnamed one could not be read back. It is
        // dropped with a warning and the rest of the object is still written.
        if (!type.isNamed()) {
            Log::Warning("Templates::ToJson: component type " + type.name() + " on \"" + go.name() +
                         "\" is not registered by name and is left out");
            continue;
        }
        Json cj = Json::object();
        cj["type"] = type.name();
        if (!c->enabled())
            cj["enabled"] = false;
        Json fields = Json::object();
        // Every field is written, even at its default, unlike the object's own keys.
        for (const auto& f : type.fields())
            fields[f->name()] = f->Write(*c, ctx);
        if (!fields.empty())
            cj["fields"] = std::move(fields);
        comps.push_back(std::move(cj));
    }
    if (!comps.empty())
        node["components"] = std::move(comps);
    return node;
}

// The tree as a document, built in place with a stack of its own: no depth
// of nesting exhausts the call stack, and no subtree is copied.
Json WriteTree(const GameObject& root, const FieldWriteContext& ctx)
{
    Json document = WriteNode(root, ctx);
    // `node` points at the object's place inside `document`, where its children are to be added.
    struct Pending {
        const Transform* transform;
        Json* node;
    };
    std::vector<Pending> stack{{root.transform(), &document}};
    while (!stack.empty()) {
        const Pending next = stack.back();
        stack.pop_back();
        const size_t count = next.transform->childCount();
        // A leaf gets no "children" key instead of an empty array.
        if (count == 0)
            continue;
        Json& children = (*next.node)["children"] = Json::array();
        for (size_t i = 0; i < count; ++i)
            children.push_back(WriteNode(*next.transform->GetChild(i)->gameObject(), ctx));
        // The array is complete: its elements no longer move.
        for (size_t i = 0; i < count; ++i)
            stack.push_back({next.transform->GetChild(i), &children[i]});
    }
    return document;
}
} // namespace

// One document makes one tree, so `built` has exactly one entry on success and front() is valid.
// The root joins the template scene's list only after the build has succeeded.
GameObject* Templates::FromJson(const Json& document, std::string_view source, std::string* error)
{
    Scene& templates = SceneAccess::TemplateScene();
    std::vector<GameObject*> built;
    if (!BuildTrees(templates, {&document}, source, built, error))
        return nullptr;
    for (GameObject* go : built)
        SceneAccess::AddRoot(templates, go);
    return built.front();
}

// An empty array succeeds and adds nothing. `roots` points into `objects` and copies no JSON.
bool Templates::BuildInto(Scene& scene, const Json& objects, std::string_view source, std::string* error)
{
    if (!objects.is_array()) {
        Fail(error, std::string(source) + ": \"objects\" must be an array");
        return false;
    }
    std::vector<const Json*> roots;
    roots.reserve(objects.size());
    for (const Json& node : objects)
        roots.push_back(&node);
    std::vector<GameObject*> built;
    if (!BuildTrees(scene, roots, source, built, error))
        return false;
    // Reached only when every tree was built, so the scene never holds part of a document. Active
    // flags were set raw while building, and the state is brought up to date once each root is in
    // the scene.
    for (GameObject* go : built) {
        SceneAccess::AddRoot(scene, go);
        GameObjectAccess::RefreshActiveState(*go);
    }
    return true;
}

namespace {
// An entry has `whole`, the pair `read` and `build`, or all three. The pair is set and cleared
// together, so testing `read` is enough, and the setters erase an entry left with nothing.
struct Reader {
    Templates::FileReader whole = nullptr;
    Templates::BackgroundRead read = nullptr;
    Templates::BuildFromRead build = nullptr;
};

// A std::map does not move its elements when others are added, which the batch items need, as they
// hold Reader pointers across frames.
std::map<std::string, Reader, std::less<>>& Readers()
{
    static std::map<std::string, Reader, std::less<>> readers;
    return readers;
}

// Endings are tried in the map's order, not by length, and the first match wins: with ".glb" and
// ".x.glb" registered, "a.x.glb" goes to ".glb". Null means the path is read as JSON.
const Reader* ReaderFor(std::string_view path)
{
    for (const auto& entry : Readers())
        if (path.size() >= entry.first.size() && path.substr(path.size() - entry.first.size()) == entry.first)
            return &entry.second;
    return nullptr;
}

// Atomic because ReadAhead loads it on worker threads while SetPrefetch may store a new one.
std::atomic<Templates::Prefetch>& PrefetchHook()
{
    static std::atomic<Templates::Prefetch> prefetch{nullptr};
    return prefetch;
}

int& BudgetValue()
{
    static int budget = 200;
    return budget;
}

// Null both when there is no entry and when the entry's object is gone. A dead entry is left in
// place for Load or BuildRead to replace.
GameObject* Kept(std::string_view path)
{
    auto it = Cache().find(path);
    return it == Cache().end() ? nullptr : it->second.Get();
}

// How many objects a template document makes (its weight in the build budget).
int CountObjects(const Json& root)
{
    // Runs before the document has been validated, so it checks kinds itself; a node that is not
    // an object still counts as one. A root with two children, one of which has a child, gives 4.
    int count = 0;
    std::vector<const Json*> stack{&root};
    while (!stack.empty()) {
        const Json* node = stack.back();
        stack.pop_back();
        ++count;
        if (!node->is_object())
            continue;
        if (auto it = node->find("children"); it != node->end() && it->is_array())
            for (const Json& child : *it)
                stack.push_back(&child);
    }
    return count;
}

// What a background read of one template file leaves for the main thread.
struct ReadFile {
    // A good read fills either `document` or `data`, never both; a failed one fills neither and
    // sets `error`.
    std::optional<Json> document;          // a JSON template
    std::shared_ptr<const void> data;      // another format's read data
    // Only held, never looked at: it keeps what ReadAhead returned alive until the template is
    // built.
    std::shared_ptr<const void> prefetched;
    std::string error;
    // The value a JSON file that could not be read keeps, so reporting it still uses up some
    // budget.
    int weight = 1;
};

// Reads one file on a worker thread (never touches the template cache).
ReadFile ReadInBackground(const std::string& path, const Reader* reader)
{
    ReadFile out;
    // StartBatch sends a file here only if it has no reader or its reader has a `read` half, so
    // the pointer is not null.
    if (reader) {
        std::string why;
        out.data = reader->read(path, &why);
        if (!out.data)
            out.error = "template \"" + path + "\": " + (why.empty() ? "not readable" : why);
        // The data is opaque here and its objects cannot be counted, so such files get a fixed
        // weight, even when reading failed.
        out.weight = 16;
        return out;
    }
    std::string why;
    out.document = Resources::LoadJson(path, &why);
    if (!out.document) {
        out.error = "template \"" + path + "\": " + (why.empty() ? "not found" : why);
        return out;
    }
    // Counted on the worker so that walking a large document costs the main thread nothing.
    out.weight = CountObjects(*out.document);
    out.prefetched = Templates::ReadAhead(*out.document);
    return out;
}

// Builds a read file on the main thread and keeps it; nullptr (logged) when bad.
GameObject* BuildRead(const std::string& path, const Reader* reader, ReadFile& read, std::string* error)
{
    // The path may have been loaded since the read was asked for, by Load or by the same path
    // earlier in the batch. The kept template wins, so one path never gives two.
    if (GameObject* kept = Kept(path))
        return kept;
    if (!read.error.empty()) {
        Fail(error, read.error);
        return nullptr;
    }
    GameObject* go = nullptr;
    if (reader) {
        std::string why;
        go = reader->build(read.data, path, &why);
        if (!go)
            Fail(error, "template \"" + path + "\": " + (why.empty() ? "not readable" : why));
    } else {
        // FromJson reports its own errors, so nothing is reported here, unlike for a reader.
        go = Templates::FromJson(*read.document, "template \"" + path + "\"", error);
    }
    // Assigned, not emplaced, so that an entry whose object is gone is replaced.
    if (go)
        Cache()[path] = Ref<GameObject>(go);
    // Frees the document and the prefetched data now, not when the whole batch ends. It must come
    // after the build, which still uses them.
    read = ReadFile{};
    return go;
}

// A LoadAllAsync in progress: reads land in `items` from the workers; the
// main thread builds them in order, a budget a frame.
struct Batch {
    struct Item {
        std::string path;
        const Reader* reader = nullptr;
        // True when no worker reads the item: it was already loaded, or its reader has no
        // background half and Load will read it on its turn.
        bool kept = false;
        ReadFile read;
        bool readDone = false;
    };
    // Sized once in StartBatch and never resized after, since workers reach their items by index
    // while the main thread walks the list.
    std::vector<Item> items;
    std::mutex mutex; // guards readDone and read until an item is read
    // Index of the item to build next; everything before it is built or has failed.
    size_t next = 0;
    size_t readsSeen = 0;
    std::vector<GameObject*> built;
    AsyncResult<std::vector<GameObject*>> result;
    // The frame the reads were asked in: they are looked at from the next
    // frame on, which under the stepped clock waits for them (a read that
    // ended early in its own frame would otherwise be built a frame sooner
    // on a quiet machine than on a busy one).
    uint64_t askedInFrame = Time::FrameCount();
    bool readsAsked = false;
    // For LoadAsync: the one template's load, ended with it or its error.
    std::optional<AsyncResult<GameObject*>> single;
    std::string firstError;

    void Report()
    {
        // Each item counts twice, once read and once built: with 4 items, 3 read and 1 built,
        // progress is (3 + 1) / 8 = 0.5. It is never set lower than before, and an empty list
        // counts as complete.
        const size_t n = items.size();
        const float progress = n == 0 ? 1.0f : static_cast<float>(readsSeen + next) / static_cast<float>(2 * n);
        result.SetProgress(std::max(result.progress(), std::min(progress, 1.0f)));
    }

    // One frame's share of the main-thread work; true when finished.
    bool Pump()
    {
        // A batch whose templates are all kept asks for no reads, so it passes this test and can
        // finish in the frame it was started.
        if (readsAsked && Time::FrameCount() == askedInFrame)
            return false;
        {
            std::lock_guard lock(mutex);
            readsSeen = 0;
            for (const Item& item : items)
                readsSeen += item.readDone ? 1 : 0;
        }
        int spent = 0;
        const int budget = std::max(1, BudgetValue());
        while (next < items.size() && spent < budget) {
            Item& item = items[next];
            {
                // The lock covers only the flag, so workers are not held up during a build. Once
                // readDone is seen, no worker touches the item again. An unread item ends the turn
                // even if later ones are ready, which keeps the order.
                std::lock_guard lock(mutex);
                if (!item.readDone)
                    break;
            }
            GameObject* go = Kept(item.path);
            // Weights are tested before building. With a budget of 200 and weights 150, 40 and 30,
            // the first two bring `spent` to 190 and the third waits, as 220 is too much. The test
            // is skipped while `spent` is 0, so a template heavier than the budget still gets
            // built.
            const int weight = go ? 0 : item.kept ? 16 : item.read.weight;
            if (spent > 0 && spent + weight > budget)
                break;
            std::string error;
            // Load also covers a template that was kept when the batch started but has been
            // unloaded since: it is read again.
            if (!go)
                go = item.kept ? Templates::Load(item.path, &error) : BuildRead(item.path, item.reader, item.read, &error);
            if (go)
                built.push_back(go);
            else if (firstError.empty())
                firstError = error.empty() ? "template \"" + item.path + "\": not loaded" : error;
            spent += weight;
            // Moves on after a failure too, so a bad file cannot hold up the batch.
            ++next;
        }
        Report();
        if (next < items.size())
            return false;
        // Must come before result.Finish, which moves `built` away.
        if (single)
            single->Finish(built.empty() ? nullptr : built.front(), firstError);
        result.Finish(std::move(built));
        return true;
    }
};

// The posted task shares ownership of the batch, which keeps it alive between turns. A new turn is
// posted only after the last one has run, so two never wait at once.
void PumpLater(std::shared_ptr<Batch> batch)
{
    MainThread::Post([batch] {
        if (!batch->Pump())
            PumpLater(batch);
    });
}
} // namespace

void Templates::SetFileReader(std::string_view ending, FileReader reader)
{
    if (reader)
        Readers()[std::string(ending)].whole = reader;
    else if (auto it = Readers().find(ending); it != Readers().end()) {
        // Removes only this form; the entry stays if the two halves are still registered.
        it->second.whole = nullptr;
        if (!it->second.read)
            Readers().erase(it);
    }
}

void Templates::SetFileReader(std::string_view ending, BackgroundRead read, BuildFromRead build)
{
    // The halves work only as a pair, so a null in either place removes both.
    if (read && build) {
        Reader& r = Readers()[std::string(ending)];
        r.read = read;
        r.build = build;
    } else if (auto it = Readers().find(ending); it != Readers().end()) {
        it->second.read = nullptr;
        it->second.build = nullptr;
        if (!it->second.whole)
            Readers().erase(it);
    }
}

void Templates::SetPrefetch(Prefetch prefetch) { PrefetchHook().store(prefetch); }

std::shared_ptr<const void> Templates::ReadAhead(const Json& document)
{
    // Loaded once into a local, so that the test and the call use the same function even if
    // SetPrefetch runs in between.
    Prefetch prefetch = PrefetchHook().load();
    return prefetch ? prefetch(document) : nullptr;
}

// Zero and negative budgets become 1.
void Templates::SetBuildBudget(int objectsPerFrame) { BudgetValue() = std::max(1, objectsPerFrame); }
int Templates::BuildBudget() { return BudgetValue(); }

GameObject* Templates::Load(std::string_view path, std::string* error)
{
    auto& cache = Cache();
    if (auto it = cache.find(path); it != cache.end()) {
        if (GameObject* go = it->second.Get())
            return go;
        // The dead entry has to go, because emplace below does not replace an existing key and
        // would leave the new template unkept.
        cache.erase(it);
    }
    if (const Reader* reader = ReaderFor(path)) {
        std::string why;
        GameObject* go = nullptr;
        // A whole-file reader is preferred when both forms are registered. Otherwise the halves
        // run one after the other, and `go` stays null if either fails, so one branch reports both
        // cases.
        if (reader->whole) {
            go = reader->whole(path, &why);
        } else if (std::shared_ptr<const void> data = reader->read(path, &why)) {
            go = reader->build(data, path, &why);
        }
        if (!go) {
            Fail(error, "template \"" + std::string(path) + "\": " + (why.empty() ? "not readable" : why));
            return nullptr;
        }
        cache.emplace(std::string(path), Ref<GameObject>(go));
        return go;
    }
    std::string why;
    // A failure leaves no entry, so the next Load of this path tries the file again.
    auto doc = Resources::LoadJson(path, &why);
    if (!doc) {
        Fail(error, "template \"" + std::string(path) + "\": " + (why.empty() ? "not found" : why));
        return nullptr;
    }
    GameObject* go = FromJson(*doc, "template \"" + std::string(path) + "\"", error);
    if (go)
        cache.emplace(std::string(path), Ref<GameObject>(go));
    return go;
}

namespace {
AsyncResult<std::vector<GameObject*>> StartBatch(std::vector<std::string> paths,
                                                std::optional<AsyncResult<GameObject*>> single);
} // namespace

AsyncResult<GameObject*> Templates::LoadAsync(std::string_view pathView)
{
    AsyncResult<GameObject*> result;
    std::string path(pathView);
    if (GameObject* kept = Kept(path)) {
        result.Finish(kept);
        return result;
    }
    // The batch gets a copy of `result` and ends it through `single`; its own list result is not
    // needed here.
    StartBatch({path}, result);
    return result;
}

AsyncResult<std::vector<GameObject*>> Templates::LoadAllAsync(std::vector<std::string> paths)
{
    return StartBatch(std::move(paths), std::nullopt);
}

namespace {
AsyncResult<std::vector<GameObject*>> StartBatch(std::vector<std::string> paths,
                                                std::optional<AsyncResult<GameObject*>> single)
{
    auto batch = std::make_shared<Batch>();
    batch->single = std::move(single);
    batch->items.resize(paths.size());
    // Stays true for an empty list, which therefore finishes at once with no templates.
    bool allKept = true;
    for (size_t i = 0; i < paths.size(); ++i) {
        Batch::Item& item = batch->items[i];
        item.path = std::move(paths[i]);
        allKept = allKept && Kept(item.path) != nullptr;
        item.reader = ReaderFor(item.path);
        // A format without a background half is read when its turn to build comes.
        item.kept = Kept(item.path) != nullptr || (item.reader && !item.reader->read);
        // No worker will mark such an item, so it counts as read from the start; otherwise Pump
        // would stop at it forever.
        item.readDone = item.kept;
    }
    if (allKept) {
        // Every weight is 0 here, so the budget cannot stop the loop and one call finishes the
        // batch.
        batch->Pump(); // kept templates cost nothing to hand out
        return batch->result;
    }
    batch->readsAsked = true;
    for (size_t i = 0; i < batch->items.size(); ++i) {
        if (batch->items[i].kept)
            continue;
        ThreadPool::RunFrameBound([batch, i] {
            Batch::Item& item = batch->items[i];
            ReadFile read = ReadInBackground(item.path, item.reader);
            // Taken after the file has been read, so workers read side by side and hold the lock
            // only to hand over the result.
            std::lock_guard lock(batch->mutex);
            item.read = std::move(read);
            item.readDone = true;
        });
    }
    PumpLater(batch);
    return batch->result;
}
} // namespace

// An entry whose object has been destroyed elsewhere counts as not loaded.
bool Templates::IsLoaded(std::string_view path)
{
    auto it = Cache().find(path);
    return it != Cache().end() && it->second;
}

void Templates::Unload(std::string_view path)
{
    auto& cache = Cache();
    auto it = cache.find(path);
    if (it == cache.end())
        return;
    // The object may already be gone; the entry is erased either way. A path that was never loaded
    // is ignored.
    if (GameObject* go = it->second.Get())
        internal::DestroyGameObjectNow(*go, true);
    cache.erase(it);
}

void Templates::Clear()
{
    // The entries are moved to a local first, so that anything using the cache during the
    // destruction finds it empty and cannot disturb the loop. The explicit clear is needed because
    // a moved-from map is not guaranteed to be empty.
    auto cache = std::move(Cache());
    Cache().clear();
    for (auto& [path, ref] : cache) {
        if (GameObject* go = ref.Get())
            internal::DestroyGameObjectNow(*go, true);
    }
}

Json Templates::ToJson(const GameObject& root)
{
    // One context, bound to the root, serves the whole tree, so that references are written
    // relative to the same object throughout.
    FieldWriteContext ctx(&root);
    return WriteTree(root, ctx);
}

} // namespace engine
