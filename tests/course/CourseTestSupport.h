#pragma once

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "course/GenerationRules.h"
#include "course/GrammarDiagnostics.h"
#include "core/Global.h"
#include "engine/io/Resources.h"
#include "engine/base/SeededRandom.h"

namespace korvan::testing {

inline std::shared_ptr<GenerationRules> ParseGrammar(std::string_view text)
{
    auto rules = std::make_shared<GenerationRules>();
    rules->Parse(text);
    return rules;
}

// One line per rule in text order: "Symbol[mode]: production | production",
// each production led by its weight ("%2") or its condition ("?req/exc", the
// default production "?default"), each element "symbol" or "symbol:min-max";
// an empty symbol shows as ''.
inline std::string Describe(const GenerationRules& g)
{
    std::string out;
    for (const auto& name : g.RuleOrder()) {
        const ProductionRule& rule = *g.FindRule(name);
        out += (name.empty() ? "''" : name);
        if (rule.mode != 0)
            out += "[" + std::to_string(rule.mode) + "]";
        out += ":";
        for (size_t i = 0; i < rule.productions.size(); ++i) {
            out += i == 0 ? " " : " | ";
            if (rule.conditions) {
                if (i < rule.conditions->size())
                    out += "?" + std::to_string((*rule.conditions)[i].requirements) + "/" +
                           std::to_string((*rule.conditions)[i].exclusions);
                else
                    out += "?default";
            } else {
                char weight[32];
                std::snprintf(weight, sizeof weight, "%%%g", static_cast<double>((*rule.probabilities)[i]));
                out += weight;
            }
            for (const auto& e : rule.productions[i]) {
                out += " " + (e.symbol.empty() ? std::string("''") : e.symbol);
                if (e.min != 1 || e.max != 1)
                    out += ":" + std::to_string(e.min) + "-" + std::to_string(e.max);
            }
        }
        out += "\n";
    }
    return out;
}

// Whether `used` has made exactly `draws` draws since it was seeded with seed:
// its next values must be those of a fresh generator that skipped as many.
// (Takes three values from `used`.)
inline bool MadeDraws(engine::SeededRandom& used, int32_t seed, int draws)
{
    engine::SeededRandom fresh(seed);
    for (int i = 0; i < draws; ++i)
        fresh.Next();
    for (int i = 0; i < 3; ++i)
        if (fresh.Next() != used.Next())
            return false;
    return true;
}

// Collects what the grammar code reports while it lives.
class DiagnosticsCapture {
public:
    DiagnosticsCapture()
    {
        GrammarDiagnostics::SetHandler([this](std::string_view m) { messages.emplace_back(m); });
    }
    ~DiagnosticsCapture() { GrammarDiagnostics::SetHandler({}); }
    DiagnosticsCapture(const DiagnosticsCapture&) = delete;
    DiagnosticsCapture& operator=(const DiagnosticsCapture&) = delete;

    bool Mentions(std::string_view text) const
    {
        for (const auto& m : messages)
            if (m.find(text) != std::string::npos)
                return true;
        return false;
    }

    std::vector<std::string> messages;
};

// A content folder of its own under the temporary folder, made the content
// root while the fixture lives; the old-rules cache is forgotten on both ends.
class TempContentTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        root_ = std::filesystem::temp_directory_path() /
                ("korvan_course_" + std::string(info->test_suite_name()) + "_" + info->name() + "_" +
                 std::to_string(::getpid()));
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_);
        engine::Resources::SetContentRoot(root_);
        Global::ResetCachesForTesting();
        GenerationRules::ResetRulesCache();
    }

    void TearDown() override
    {
        GenerationRules::ResetRulesCache();
        engine::Resources::SetContentRoot(KORVAN_TEST_CONTENT_DIR);
        Global::ResetCachesForTesting();
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    void WriteFile(const std::string& relative, std::string_view text)
    {
        const auto path = root_ / relative;
        std::filesystem::create_directories(path.parent_path());
        std::ofstream out(path, std::ios::binary);
        out.write(text.data(), static_cast<std::streamsize>(text.size()));
    }

    std::filesystem::path root_;
};

} // namespace korvan::testing
