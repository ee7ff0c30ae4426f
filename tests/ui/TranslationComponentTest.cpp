/*
 * Checks that text components pick up translated strings, scaled font sizes and replacement fonts,
 * and that an event may be changed while it is being dispatched. The fixture writes a small
 * content tree into a temporary directory, points the resource loader at it and clears the cached
 * state, so lookups read these files. Labels are built inactive, given their components and keys,
 * and then activated. Most component tests also create the global object, because texts are not
 * translated until it exists.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include <unistd.h>

#include "core/Global.h"
#include "engine/EngineTestSupport.h"
#include "engine/io/Resources.h"
#include "engine/scene/GameObject.h"
#include "engine/ui/RectTransform.h"
#include "engine/ui/Text.h"
#include "ui/Translation.h"
#include "ui/TranslationFontSize.h"
#include "ui/TranslationSwapperDatabase.h"
#include "ui/TranslationText.h"

namespace fs = std::filesystem;

namespace {

using korvan::Translation;

class TranslationComponentTest : public enginetest::EngineFixture {
protected:
    void SetUp() override
    {
        EngineFixture::SetUp();
        // The process id keeps test runs in parallel from sharing a directory. Leftovers under the
        // same name are removed before the files are written.
        dir_ = fs::temp_directory_path() / ("korvan-t9n-components-" + std::to_string(::getpid()));
        fs::remove_all(dir_);
        previous_ = engine::Resources::ContentRoot();
        engine::Resources::SetContentRoot(dir_);
        Write("ResourceRoot.txt", "Game");
        Write("Common/Translation/fr.json", R"({"common.restart": "Recommencer", "common.best": "Meilleur"})");
        Write("Common/TranslationSwapperDatabase.json",
              R"({"data": [{"key": "Fonts/A.ttf", "font": "Fonts/B.ttf"}, {"key": "Fonts/C.ttf", "font": "Fonts/D.ttf"}]})");
        // The caches are cleared after the root has changed and the files are in place, so the
        // next lookup loads from here and not from an earlier test.
        korvan::Global::ResetCachesForTesting();
        Translation::ResetForTesting();
        Translation::patchSource = {};
        // The lambda reads the member when it is called, so a test can change the language later.
        // It captures this fixture, which is why TearDown removes it.
        Translation::systemLanguageSource = [this] { return language; };
        korvan::TranslationSwapperDatabase::Reset();
    }
    void TearDown() override
    {
        EngineFixture::TearDown();
        Translation::ResetForTesting();
        Translation::systemLanguageSource = nullptr;
        korvan::TranslationSwapperDatabase::Reset();
        // The earlier root is put back before the directory is deleted, and the caches are dropped
        // so that nothing read from it remains.
        engine::Resources::SetContentRoot(previous_);
        korvan::Global::ResetCachesForTesting();
        fs::remove_all(dir_);
    }
    void Write(const std::string& relative, const std::string& text)
    {
        // An output stream does not create missing directories. The temporary stream closes at the
        // end of its statement, so the text is on disk before anything reads it.
        fs::create_directories((dir_ / relative).parent_path());
        std::ofstream(dir_ / relative) << text;
    }
    // Returns the label on an inactive object. The caller must activate it after adding components
    // and setting their fields.
    engine::Text* MakeText(const std::string& shown, int size = 30)
    {
        auto* go = engine::GameObject::Create("label");
        go->SetActive(false);
        go->AddComponent<engine::RectTransform>();
        auto* text = go->AddComponent<engine::Text>();
        text->SetText(shown);
        text->SetFontSize(size);
        return text;
    }

    std::string language = "French";
    fs::path dir_, previous_;
};

TEST_F(TranslationComponentTest, TextWaitsForTheGlobalObjectThenFollowsTheTable)
{
    engine::Text* text = MakeText("scene text");
    auto* bound = text->gameObject()->AddComponent<korvan::TranslationText>();
    bound->key = "common.restart";
    engine::Text* unbound = MakeText("kept");
    unbound->gameObject()->AddComponent<korvan::TranslationText>(); // empty key
    text->gameObject()->SetActive(true);
    unbound->gameObject()->SetActive(true);
    // Ten frames are about 0.17 s, longer than the 0.1 s between tries, so the text has had a
    // chance to look and found no global object.
    Step(10);
    EXPECT_EQ(text->text(), "scene text"); // no global object yet
    engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
    Step(8); // the next try, 0.1 s later
    EXPECT_EQ(text->text(), "Recommencer");
    EXPECT_EQ(unbound->text(), "kept");

    text->SetText("changed");
    // The listener writes the text during the call, so no frame is needed before the check.
    Translation::onUpdateTranslationTable.Invoke();
    EXPECT_EQ(text->text(), "Recommencer");
    text->gameObject()->SetActive(false); // unsubscribed while disabled
    text->SetText("changed");
    Translation::onUpdateTranslationTable.Invoke();
    EXPECT_EQ(text->text(), "changed");
    text->gameObject()->SetActive(true); // re-enabling does not refresh
    Step();
    EXPECT_EQ(text->text(), "changed");
}

TEST_F(TranslationComponentTest, FontSizeScalesOnceOutsideEnglish)
{
    engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
    engine::Text* text = MakeText("x", 25);
    text->gameObject()->AddComponent<korvan::TranslationFontSize>()->scale = 0.9f;
    text->gameObject()->SetActive(true);
    Step(3);
    // 25 × 0.9 = 22.5, which ends up as 22 and not 23.
    EXPECT_EQ(text->fontSize(), 22);
    // A second scaling would show here, since 22 × 0.9 is below 20.
    text->gameObject()->SetActive(false);
    text->gameObject()->SetActive(true);
    Step(3);
    EXPECT_EQ(text->fontSize(), 22); // applied exactly once

    // The translation state is reset so that the language is asked for again and the change to
    // English takes effect.
    Translation::ResetForTesting();
    language = "English";
    engine::Text* english = MakeText("x", 30);
    english->gameObject()->AddComponent<korvan::TranslationFontSize>()->scale = 1.25f;
    english->gameObject()->SetActive(true);
    Step(3);
    // Scaling would have given 37 or 38, so an unchanged 30 shows that the factor is ignored in
    // English.
    EXPECT_EQ(english->fontSize(), 30);
}

TEST_F(TranslationComponentTest, SwapperReplacesListedFontsOnly)
{
    auto& db = korvan::TranslationSwapperDatabase::instance();
    EXPECT_EQ(db.GetSwappedFont("Fonts/A.ttf"), "Fonts/B.ttf");
    EXPECT_EQ(db.GetSwappedFont("Fonts/Z.ttf"), "Fonts/Z.ttf");
    // With the file gone and the instance reset, the reload finds no table, and a lookup returns
    // the name it was given. The instance is fetched again because db was taken before the reset.
    fs::remove(dir_ / "Common/TranslationSwapperDatabase.json");
    korvan::TranslationSwapperDatabase::Reset();
    EXPECT_EQ(korvan::TranslationSwapperDatabase::instance().GetSwappedFont("Fonts/A.ttf"), "Fonts/A.ttf");
}

TEST_F(TranslationComponentTest, TranslatedTextsTakeTheReplacementFont)
{
    engine::GameObject::Create("Global")->AddComponent<korvan::Global>();
    engine::Text* listed = MakeText("x");
    listed->SetFont("Fonts/C.ttf");
    listed->gameObject()->AddComponent<korvan::TranslationText>()->key = "common.best";
    engine::Text* other = MakeText("y");
    other->SetFont("Fonts/Z.ttf");
    // Both labels use the same key, so the font is what sets them apart: C is listed with the
    // replacement D, while Z is not listed.
    other->gameObject()->AddComponent<korvan::TranslationText>()->key = "common.best";
    listed->gameObject()->SetActive(true);
    other->gameObject()->SetActive(true);
    Step(3);
    EXPECT_EQ(listed->text(), "Meilleur");
    EXPECT_EQ(listed->font(), "Fonts/D.ttf");
    EXPECT_EQ(other->font(), "Fonts/Z.ttf");
}

TEST(SnapshotEventTest, ListenersChangedDuringADispatchChangeNothingInIt)
{
    korvan::SnapshotEvent<> event;
    std::vector<std::string> calls;
    // Declared ahead of the first listener, which captures it by reference. The real token is
    // assigned before Invoke runs that listener.
    engine::EventToken second = 0;
    event.Subscribe([&] {
        calls.push_back("first");
        event.Unsubscribe(second);                               // removed: still called this time
        event.Subscribe([&] { calls.push_back("added"); }); // added: next time
    });
    second = event.Subscribe([&] { calls.push_back("second"); });
    event.Invoke();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "second"}));
    calls.clear();
    event.Invoke();
    // The first listener runs again and subscribes one more copy, yet "added" appears once because
    // that copy waits for the following dispatch.
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "added"}));
}

} // namespace
