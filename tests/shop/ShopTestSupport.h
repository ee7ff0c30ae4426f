/*
 * Gives the shop tests a clean start although the game keeps its state in statics. SetUp points
 * the content root and the save path at known places and makes a new GameData; TearDown puts the
 * statics back by hand. Both go through UseContent, which changes the root and then drops what was
 * loaded from the old one.
 */
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>

#include "core/GameData.h"
#include "core/Global.h"
#include "core/Persist.h"
#include "engine/io/Resources.h"
#include "shop/CharacterDataSet.h"
#include "shop/CostumeDataSet.h"
#include "shop/DeckDataSet.h"
#include "shop/GraphicDataSet.h"
#include "shop/ShopItemDataSet.h"
#include "shop/SpecialBoardSet.h"
#include "shop/TruckDataSet.h"

namespace korvan::testing {

// The shipped content, a fresh player save in a temporary folder, and every
// data set loaded afresh.
class ShopTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // mkdtemp overwrites the six X characters in place, so it needs a writable string and not
        // a temporary's c_str().
        std::string pattern = (std::filesystem::temp_directory_path() / "korvan-shop-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        folder = pattern;
        UseContent(KORVAN_TEST_CONTENT_DIR);
        GameData::SetSaveGamePath(folder);
        GameData::current = std::make_unique<GameData>();
    }

    void TearDown() override
    {
        // Flushed first, while the save path and the folder still exist, so that no pending write
        // lands elsewhere or after the removal.
        Persist::Flush();
        GameData::services = {};
        GameData::purchaseServices = {};
        GameData::current.reset();
        GameData::costumePartsIAP.fill(0);
        GameData::trucksIAP.fill(0);
        GameData::decksIAP.fill(0);
        GameData::graphicsIAP.fill(0);
        GameData::specialBoardsIAP.fill(0);
        GameData::hasCoinDoubler = GameData::hasKeyDoubler = GameData::adsRemoved = false;
        UseContent(KORVAN_TEST_CONTENT_DIR);
        GameData::SetSaveGamePath({});
        // With an error code, a failed removal does not throw out of the tear-down.
        std::error_code ec;
        std::filesystem::remove_all(folder, ec);
    }

    static void ResetSets()
    {
        CostumeDataSet::ResetInstance<CostumeDataSet>();
        DeckDataSet::ResetInstance<DeckDataSet>();
        TruckDataSet::ResetInstance<TruckDataSet>();
        GraphicDataSet::ResetInstance<GraphicDataSet>();
        SpecialBoardSet::ResetInstance<SpecialBoardSet>();
        CharacterDataSet::ResetInstance();
        ShopItemDataSet::ResetInstance();
    }

    static void UseContent(const std::filesystem::path& root)
    {
        // The root changes before the resets, so that whatever loads next reads from the new root.
        engine::Resources::SetContentRoot(root);
        Global::ResetCachesForTesting();
        ResetSets();
    }

    std::filesystem::path folder;
};

} // namespace korvan::testing
