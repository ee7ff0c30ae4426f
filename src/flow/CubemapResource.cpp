/*
 * Reads six face pictures into one cube map, either within the call or one face a frame.
 * LoadFromResources prepares a Job with the cube, its edge and its format; then Run or the loop at
 * its end passes each face to LoadFace, applies the cube and reports through onLoaded. The first
 * face that fails ends the load with a null result, so the callback is called once either way.
 */
#include "flow/CubemapResource.h"

#include <optional>
#include <vector>

#include "core/Global.h"
#include "engine/base/Log.h"
#include "engine/io/Resources.h"
#include "engine/render/Texture.h"
#include "engine/scene/Component.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/Ref.h"

namespace korvan {

namespace {

// Runs the background loads where no services object is (tools, tests).
class CubemapLoadHost : public engine::Component {};

engine::Component* LoadHost()
{
    if (Global* global = Global::instance())
        return global;
    // Shared by later loads and kept across scene changes, so a load is not cut off when its scene
    // goes.
    static engine::Ref<CubemapLoadHost> host;
    if (!host) {
        engine::GameObject* go = engine::GameObject::Create("CubemapLoader");
        engine::Object::DontDestroyOnLoad(go);
        host = engine::Ref<CubemapLoadHost>(go->AddComponent<CubemapLoadHost>());
    }
    return host.Get();
}

std::optional<std::vector<uint8_t>> FaceBytes(const std::string& path)
{
    // The .png wins when both exist; one that is found but does not decode is not replaced by the
    // .jpg.
    for (const char* ext : {".png", ".jpg"}) {
        if (auto bytes = engine::Resources::LoadBytes(path + ext))
            return bytes;
    }
    return std::nullopt;
}

} // namespace

struct CubemapResource::Job {
    std::string path;
    bool shrink = false;
    std::shared_ptr<engine::Cubemap> cube;
    OnLoaded onLoaded;
};

std::shared_ptr<engine::Texture> CubemapResource::MipLevel1(const engine::Texture& picture)
{
    // A 5 × 4 picture gives 2 × 2, reading columns 0 to 3; a width of 1 stays 1 instead of
    // becoming 0.
    const int w = std::max(1, picture.width() / 2);
    const int h = std::max(1, picture.height() / 2);
    auto half = std::make_shared<engine::Texture>(w, h);
    // A side of one pixel has no second pixel to average with.
    const int dx = picture.width() > 1 ? 1 : 0;
    const int dy = picture.height() > 1 ? 1 : 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const engine::Color32 c[4] = {picture.GetPixel(2 * x, 2 * y), picture.GetPixel(2 * x + dx, 2 * y),
                                          picture.GetPixel(2 * x, 2 * y + dy), picture.GetPixel(2 * x + dx, 2 * y + dy)};
            // The sum is taken in int, so four values of 255 do not overflow, and the added 2
            // rounds to nearest: 1, 1, 2, 2 sum to 6 and give 2.
            const auto mean = [&c](uint8_t engine::Color32::*channel) {
                return static_cast<uint8_t>((c[0].*channel + c[1].*channel + c[2].*channel + c[3].*channel + 2) / 4);
            };
            half->SetPixel(x, y,
                           {mean(&engine::Color32::r), mean(&engine::Color32::g), mean(&engine::Color32::b),
                            mean(&engine::Color32::a)});
        }
    half->Apply();
    return half;
}

bool CubemapResource::LoadFace(Job& job, int f)
{
    const std::string path = job.path + FACE_NAMES[f];
    const auto bytes = FaceBytes(path);
    std::shared_ptr<engine::Texture> face = bytes ? engine::Texture::Decode(path, *bytes) : nullptr;
    if (!face || !face->valid()) {
        engine::Log::Warning("cube map: " + path + (bytes ? " does not decode" : " is missing"));
        return false;
    }
    // Halves the picture to match the halved edge from EdgeFor: a size of 1024 makes a cube of
    // edge 512.
    if (job.shrink)
        face = MipLevel1(*face);
    job.cube->SetFace(f, *face);
    if (job.shrink) {
        // A local copy, so the reduced colours have to be written back with SetFacePixels.
        std::vector<engine::Color32> pixels = job.cube->face(f);
        for (auto& p : pixels)
            p = engine::Cubemap::To565(p);
        job.cube->SetFacePixels(f, std::move(pixels));
    }
    return true;
}

// Takes the job by value: the coroutine's own share keeps the path, cube and callback alive
// between frames, after the caller has returned.
engine::Task CubemapResource::Run(std::shared_ptr<Job> job)
{
    for (int f = 0; f < 6; ++f) {
        if (!LoadFace(*job, f)) {
            job->onLoaded(nullptr);
            co_return;
        }
        co_await engine::NextFrame();
    }
    job->cube->Apply();
    job->onLoaded(job->cube);
}

void CubemapResource::LoadFromResources(std::string path, int size, bool shrink,
                                        std::shared_ptr<engine::Cubemap> existing, bool loadAsync, OnLoaded onLoaded)
{
    auto job = std::make_shared<Job>();
    job->path = std::move(path);
    job->shrink = shrink;
    // Calling an empty std::function throws, so a missing callback becomes one that does nothing.
    job->onLoaded = onLoaded ? std::move(onLoaded) : [](std::shared_ptr<engine::Cubemap>) {};
    const int edge = EdgeFor(size, shrink);
    if (existing) {
        // Resized only when the edge differs. The caller's cube is changed from here on, even if a
        // face fails later.
        if (existing->edge() != edge)
            existing->Resize(edge);
        job->cube = std::move(existing);
    } else {
        job->cube = std::make_shared<engine::Cubemap>(edge);
    }
    job->cube->format = shrink ? engine::Cubemap::PixelFormat::RGB565 : engine::Cubemap::PixelFormat::RGB24;
    if (loadAsync) {
        // The callback comes in a later frame, since Run waits a frame after each face, the sixth
        // included.
        LoadHost()->StartTask(Run(std::move(job)));
        return;
    }
    for (int f = 0; f < 6; ++f) {
        if (!LoadFace(*job, f)) {
            job->onLoaded(nullptr);
            return;
        }
    }
    job->cube->Apply();
    job->onLoaded(job->cube);
}

} // namespace korvan
