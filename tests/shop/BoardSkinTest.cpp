/*
 * Builds a bare board with Deck and Trucks children, gives it parts by index from the data sets in
 * the test content folder, and checks the resulting models, truck positions and shared picture.
 * The fixture prepares content, caches and model importer before the skin component exists. The
 * single test is one long sequence, so each stage works on the parts the stage before it left
 * behind.
 */
#include <gtest/gtest.h>

#include "core/Global.h"
#include "engine/EngineTestSupport.h"
#include "engine/io/Resources.h"
#include "engine/render/GltfImporter.h"
#include "engine/render/MeshRenderer.h"
#include "shop/BoardSkin.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"

namespace {

using korvan::BoardSkin;

class BoardSkinTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        // The data sets are shared instances that outlive a test. Dropping them after the content
        // root is set makes the next instance() call load from this root.
        korvan::Global::ResetCachesForTesting();
        korvan::DeckDataSet::ResetInstance<korvan::DeckDataSet>();
        korvan::TruckDataSet::ResetInstance<korvan::TruckDataSet>();
        korvan::GraphicDataSet::ResetInstance<korvan::GraphicDataSet>();
        korvan::SpecialBoardSet::ResetInstance<korvan::SpecialBoardSet>();
        engine::GltfImporter::Install();
        board = engine::GameObject::Create("Board");
        for (const char* root : {"Deck", "Trucks"})
            engine::GameObject::Create(root)->transform()->SetParent(board->transform(), false);
        skin = board->AddComponent<BoardSkin>();
    }

    engine::GameObject* board = nullptr;
    BoardSkin* skin = nullptr;
};

TEST_F(BoardSkinTest, PartsAreBuiltFromTheirModelsAndTrucksPlacedByTheDeck)
{
    skin->Setup();
    EXPECT_TRUE(skin->setup);
    EXPECT_EQ(skin->deckObj, nullptr); // the board has no models of its own yet
    const korvan::DeckDataSet* decks = korvan::DeckDataSet::instance();
    ASSERT_NE(decks, nullptr);
    // The last deck is chosen so that the later change to deck 0 is a real one: with five decks
    // this is 4. An empty set would give -1, which is no valid index.
    const int32_t last = static_cast<int32_t>(decks->values().size()) - 1;
    skin->SetPart(BoardSkin::Deck, last);
    skin->SetPart(BoardSkin::Trucks, 0);
    skin->SetPart(BoardSkin::Graphic, 0);
    ASSERT_NE(skin->deckObj, nullptr);
    ASSERT_NE(skin->trucksObj, nullptr);
    EXPECT_EQ(skin->deckObj->transform()->parent(), skin->deckRoot);
    EXPECT_EQ(skin->GetPartRoot(BoardSkin::Trucks), skin->trucksObj);
    ASSERT_NE(skin->frontTruck, nullptr);
    ASSERT_NE(skin->rearTruck, nullptr);
    // The positions come from the deck's entry, not from the trucks' own. Both offsets are stored
    // as distances from the middle, so a rear offset of 0.3 puts the rear truck at z = -0.3.
    EXPECT_FLOAT_EQ(skin->frontTruck->localPosition().z, decks->values()[static_cast<size_t>(last)].frontTruckOffset);
    EXPECT_FLOAT_EQ(skin->rearTruck->localPosition().z, -decks->values()[static_cast<size_t>(last)].rearTruckOffset);
    EXPECT_EQ(skin->truckGraphics.size(), 2u);
    ASSERT_NE(skin->deckGraphic, nullptr);
    // The graphic paints the deck and the trucks, each on its own material.
    ASSERT_TRUE(skin->deckGraphic->sharedMaterial()->mainTexture);
    EXPECT_EQ(skin->deckGraphic->sharedMaterial()->mainTexture->width(), 64);
    for (engine::MeshRenderer* truck : skin->truckGraphics) {
        EXPECT_EQ(truck->sharedMaterial()->mainTexture, skin->deckGraphic->sharedMaterial()->mainTexture);
        EXPECT_NE(truck->sharedMaterial(), skin->deckGraphic->sharedMaterial());
    }
    // A graphic whose picture cannot be read leaves the parts as they are.
    const auto painted = skin->deckGraphic->sharedMaterial()->mainTexture;
    skin->graphic.texture = "Boards/Graphics/NoSuchPicture";
    skin->UpdateGraphic();
    EXPECT_EQ(skin->deckGraphic->sharedMaterial()->mainTexture, painted);
    // A new deck replaces the old model.
    engine::GameObject* old = skin->deckObj;
    skin->SetPart(BoardSkin::Deck, 0);
    EXPECT_NE(skin->deckObj, old);
    // The old model can still be read here because no frame has passed since the change. It is
    // inactive at once, so two decks don't show together.
    EXPECT_FALSE(old->activeSelf());

    // A special board takes its parts; an ordinary part ends it.
    const korvan::SpecialBoardSet* specials = korvan::SpecialBoardSet::instance();
    ASSERT_NE(specials, nullptr);
    skin->SetSpecialBoard(5); // "sb.gold": classic deck, gold trucks, stars graphic
    ASSERT_TRUE(skin->specialData);
    EXPECT_EQ(skin->trucks.ID, "trucks.gold");
    skin->SetPart(BoardSkin::Graphic, 1);
    EXPECT_FALSE(skin->specialData);
}

} // namespace
