/*
 * Gives replay tests a hand-driven clock, a throwaway content folder and the means to build replay
 * files byte by byte. A test assembles header and body with the Put helpers, and the fixture then
 * compresses the body, appends the footer and signs the result with the same key it installed in
 * BaseReplay. The clock, the key, the content root and the error reporter are all process-wide
 * state, so each is set on entry and undone on exit.
 */
#pragma once

#include <cstdint>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>
#include <unistd.h>
#include <zstd.h>

#include "course/GenerationRules.h"
#include "engine/io/Resources.h"
#include "replay/BaseReplay.h"

namespace korvan::testing {

using Bytes = std::vector<uint8_t>;

// A game clock the test moves by hand.
struct TestClock {
    float now = 0.0f;
    float frameTime = 1.0f / 60.0f;

    // The installed lambdas read this object's fields through `this`, so it has to outlive every
    // call to the two time sources. The destructor clears them for that reason.
    TestClock()
    {
        BaseReplay::gameTimeSource.Set([this] { return now; });
        BaseReplay::frameTimeSource.Set([this] { return frameTime; });
    }
    ~TestClock()
    {
        BaseReplay::gameTimeSource.Clear();
        BaseReplay::frameTimeSource.Clear();
    }
    // A copy would clear the shared time sources when destroyed, while the original still expects
    // to be driving them.
    TestClock(const TestClock&) = delete;
    TestClock& operator=(const TestClock&) = delete;

    // One rendered frame: the clock moves, then the replay steps.
    void Frame(BaseReplay& replay, float dt)
    {
        // Both values are set before Update, so the replay sees a clock that already includes this
        // frame: from 0, a step of 0.5 is seen as time 0.5 and frame time 0.5.
        frameTime = dt;
        now += dt;
        replay.Update();
    }
};

// The course rules a test replay names, with their MD5 rules hashes.
inline constexpr const char* RULES_TEXT = "Level 1.0 Street\n";
inline constexpr const char* RULES_HASH = "5a26ea440ce14f1e8b406396942bdba3";
inline constexpr const char* PROP_RULES_TEXT = "Props 1.0 Bench\n";
inline constexpr const char* PROP_RULES_HASH = "c37cd9664131f8951fd89868b3509f7f";

// The key bytes simply count up from 0, which makes signatures repeatable from run to run.
inline BaseReplay::Key TestKey()
{
    BaseReplay::Key key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = static_cast<uint8_t>(i);
    return key;
}

// A content folder holding the course rules, a fixed replay key, and a
// recorder of the errors the replay file wrappers report.
class ReplayFileFixture : public ::testing::Test {
protected:
    void SetUp() override
    {
        // Saved before the root is replaced, so that TearDown can put it back.
        previousRoot_ = engine::Resources::ContentRoot();
        // Process id and test name keep test processes that run side by side out of each other's
        // folders.
        root_ = std::filesystem::temp_directory_path() /
                ("korvan-replay-" + std::to_string(::getpid()) + "-" +
                 ::testing::UnitTest::GetInstance()->current_test_info()->name());
        std::filesystem::remove_all(root_);
        std::filesystem::create_directories(root_ / "Korvan");
        WriteText(root_ / "ResourceRoot.txt", "Korvan");
        WriteText(root_ / "Korvan" / "rules.txt", RULES_TEXT);
        WriteText(root_ / "Korvan" / "prop_rules.txt", PROP_RULES_TEXT);
        engine::Resources::SetContentRoot(root_);
        // Rules cached under the previous root would otherwise still be in use after the switch.
        GenerationRules::ResetRulesCache();
        BaseReplay::SetCryptoKey(TestKey());
        BaseReplay::exceptionReporter.Set([this](const std::exception& e) { reported.push_back(e.what()); });
    }

    void TearDown() override
    {
        // The reporter captures this fixture, so it must be gone before the fixture is destroyed.
        BaseReplay::exceptionReporter.Clear();
        BaseReplay::ResetCryptoKey();
        engine::Resources::SetContentRoot(previousRoot_);
        GenerationRules::ResetRulesCache();
        // The error code overload keeps a failed deletion from throwing out of TearDown.
        std::error_code ec;
        std::filesystem::remove_all(root_, ec);
    }

    static void WriteText(const std::filesystem::path& path, const std::string& text)
    {
        std::ofstream out(path, std::ios::binary);
        out << text;
    }

    // Header bytes + the body in one zstd frame + footer + signature under the test key.
    static Bytes SignedFile(const Bytes& header, const Bytes& body, int level = 20)
    {
        Bytes file = header;
        // The bound is the worst case for incompressible input; the buffer is cut to the real
        // frame size below, so no padding ends up in the signed file.
        Bytes frame(ZSTD_compressBound(body.size()));
        size_t n = ZSTD_compress(frame.data(), frame.size(), body.data(), body.size(), level);
        EXPECT_FALSE(ZSTD_isError(n));
        frame.resize(n);
        file.insert(file.end(), frame.begin(), frame.end());
        AppendFooterAndSignature(file);
        return file;
    }

    static void AppendFooterAndSignature(Bytes& file)
    {
        // The footer goes in before the signature is computed, so the signature covers header,
        // frame and footer. Together they add 4 + 32 = 36 bytes.
        for (uint8_t b : {0xFF, 0xFA, 0xF0, 0xF0})
            file.push_back(b);
        auto mac = Hmac(file);
        file.insert(file.end(), mac.begin(), mac.end());
    }

    static Bytes Hmac(const Bytes& data)
    {
        auto key = TestKey();
        // SHA-256 yields exactly 32 bytes, so the buffer needs no trimming.
        Bytes mac(32);
        unsigned int len = 0;
        HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(), mac.data(), &len);
        return mac;
    }

    std::filesystem::path root_;
    std::filesystem::path previousRoot_;
    std::vector<std::string> reported;
};

// Little helpers for building fixtures byte by byte.
inline void Put(Bytes& b, std::initializer_list<uint8_t> bytes) { b.insert(b.end(), bytes); }
// Low byte first on any host: 1 becomes 01 00.
inline void PutU16(Bytes& b, uint16_t v) { Put(b, {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); }
inline void PutU32(Bytes& b, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b.push_back(static_cast<uint8_t>(v >> (8 * i)));
}
inline void PutF32(Bytes& b, float f)
{
    // Copies the bit pattern instead of converting the value: 1.0f is 0x3F800000 and is written as
    // 00 00 80 3F.
    uint32_t v;
    std::memcpy(&v, &f, 4);
    PutU32(b, v);
}
inline void PutString(Bytes& b, const std::string& s)
{
    // The length prefix is a single byte, so a string may hold at most 255 bytes. The 32-character
    // hashes get the prefix 32.
    b.push_back(static_cast<uint8_t>(s.size()));
    b.insert(b.end(), s.begin(), s.end());
}
// The course record: version 1, seed, both hashes.
inline void PutCourseRecord(Bytes& b, int32_t seed, const std::string& rules = RULES_HASH,
                            const std::string& props = PROP_RULES_HASH)
{
    PutU16(b, 1);
    PutU32(b, static_cast<uint32_t>(seed));
    PutString(b, rules);
    PutString(b, props);
}

} // namespace korvan::testing
