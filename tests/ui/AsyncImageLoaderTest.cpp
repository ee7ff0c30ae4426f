/*
 * Tests the loaders that read pictures in the background and keep their image or mesh renderer
 * disabled until the picture is ready. Each test builds an object, checks that it starts hidden,
 * lets frames pass with Settle and looks at the result. File bytes are kept in static caches keyed
 * by resource path, so a second request can show at once; the caches are cleared between tests to
 * keep the first load a real one.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <thread>

#include "engine/EngineTestSupport.h"
#include "engine/scene/GameObject.h"
#include "engine/scene/UICanvas.h"
#include "engine/ui/Image.h"
#include "engine/ui/RectTransform.h"
#include "ui/BaseAsyncResourceImageLoader.h"
#include "ui/BaseAsyncResourceTextureLoader.h"
#include "engine/render/Material.h"
#include "engine/render/MeshRenderer.h"
#include "engine/render/Texture.h"

namespace {

using korvan::BaseAsyncResourceImageLoader;

// A loader whose format puts the UI folder in front of the name.
class FolderLoader : public BaseAsyncResourceImageLoader {
public:
    std::optional<std::string> GetResourceFormat() const override { return std::string("Common/UI/{0}"); }
};

class AsyncImages : public enginetest::EngineFixture {
protected:
    void TearDown() override
    {
        // Left filled, the cache would let the next test's picture show at once and break its
        // check that loading starts hidden.
        BaseAsyncResourceImageLoader::data.clear();
        EngineFixture::TearDown();
    }
    // The object stays inactive until the image and the override name are in place, so the loader
    // does not start with half its inputs. The object's name serves as the picture name unless an
    // override is given.
    template <class Loader>
    engine::Image* Make(const std::string& name, const std::string& overrideName = {})
    {
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        go->AddComponent<engine::RectTransform>();
        auto* image = go->AddComponent<engine::Image>();
        go->AddComponent<Loader>()->OverrideImageName = overrideName;
        go->SetActive(true);
        return image;
    }
    // Frames until the background loads have handed back (bounded).
    void Settle()
    {
        // There is no early exit: each call takes at least 0.4 seconds, 200 steps with 2 ms of
        // sleep. The sleep gives the background work time, and the steps let its results be handed
        // back.
        for (int i = 0; i < 200; ++i) {
            Step();
            std::this_thread::sleep_for(std::chrono::milliseconds(2));
        }
    }
};

TEST_F(AsyncImages, LoadsHiddenThenShowsTheDecodedPicture)
{
    engine::Image* image = Make<FolderLoader>("ButtonFrame");
    EXPECT_FALSE(image->enabled());
    Settle();
    ASSERT_TRUE(image->enabled());
    ASSERT_TRUE(image->image());
    EXPECT_EQ(image->image()->width, 48);
    // Four bytes per pixel, so 48 by 48 gives 9216 bytes.
    EXPECT_EQ(image->image()->rgba.size(), 48u * 48u * 4u);

    // A second image of the same name shows in the frame it becomes active.
    engine::Image* again = Make<FolderLoader>("ButtonFrame");
    EXPECT_TRUE(again->enabled());
}

TEST_F(AsyncImages, MissingOrUndecodableFilesStayHidden)
{
    engine::Image* missing = Make<BaseAsyncResourceImageLoader>("NoSuchPicture");
    // This file exists but is no picture, so it takes a different path from the missing one:
    // reading succeeds and decoding fails. The base loader adds no folder, so the override is the
    // full resource path and also the cache key.
    engine::Image* notAPicture = Make<BaseAsyncResourceImageLoader>("Palette", "Korvan/UIPalettes/Main");
    Settle();
    EXPECT_FALSE(missing->enabled());
    EXPECT_FALSE(notAPicture->enabled());
    EXPECT_FALSE(notAPicture->image());
    EXPECT_TRUE(BaseAsyncResourceImageLoader::data.count("Korvan/UIPalettes/Main")) << "bytes cached all the same";
}

TEST_F(AsyncImages, DestroyedBeforeTheLoadEndsOnlyCaches)
{
    engine::Image* image = Make<FolderLoader>("ButtonFrame");
    // Destroyed before any frame has run, so the load ends with no image left to receive it. The
    // bytes must still be cached, under the formatted path and not the bare name.
    engine::Object::Destroy(image->gameObject());
    Settle();
    EXPECT_TRUE(BaseAsyncResourceImageLoader::data.count("Common/UI/ButtonFrame"));
}

// The texture loader: the mesh renderer hidden until the picture is on a
// material of its own, made from the shader's kept template.
class ShaderLoader : public korvan::BaseAsyncResourceTextureLoader {
public:
    std::optional<std::string> GetResourceFormat() const override { return std::string("Korvan/UI/ThemeIcons/{0}"); }
    std::optional<std::string> GetShaderName() const override { return std::string("Unlit"); }
};

TEST_F(AsyncImages, TheTextureLoaderPutsThePictureOnAMaterialOfItsOwn)
{
    // Built inactive like the images in Make, so that the renderer exists before the loader
    // starts.
    auto make = [](const std::string& name) {
        auto* go = engine::GameObject::Create(name);
        go->SetActive(false);
        auto* renderer = go->AddComponent<engine::MeshRenderer>();
        go->AddComponent<ShaderLoader>();
        go->SetActive(true);
        return renderer;
    };
    engine::MeshRenderer* a = make("LA");
    engine::MeshRenderer* missing = make("Atlantis");
    EXPECT_FALSE(a->enabled());
    Settle();
    ASSERT_TRUE(a->enabled());
    ASSERT_TRUE(a->sharedMaterial());
    EXPECT_EQ(a->sharedMaterial()->shader(), "Unlit");
    ASSERT_TRUE(a->sharedMaterial()->mainTexture);
    EXPECT_EQ(a->sharedMaterial()->mainTexture->width(), 64);
    EXPECT_FALSE(missing->enabled());
    // The same picture again: shown at once, with its own material and texture.
    engine::MeshRenderer* b = make("LA");
    ASSERT_TRUE(b->enabled());
    // The pointers are compared: with a shared material or texture, a change to one object would
    // show on the other.
    EXPECT_NE(b->sharedMaterial(), a->sharedMaterial());
    EXPECT_NE(b->sharedMaterial()->mainTexture, a->sharedMaterial()->mainTexture);
    // One template serves all three loaders, since they name the same shader.
    EXPECT_EQ(korvan::BaseAsyncResourceTextureLoader::templates.size(), 1u);
    // The texture loader has its own cache, which the fixture's tear-down does not clear.
    korvan::BaseAsyncResourceTextureLoader::data.clear();
}

} // namespace
