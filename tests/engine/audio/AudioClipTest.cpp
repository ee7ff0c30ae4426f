/*
 * Checks the WAV reader and writer in memory, then the audio clips built on top of them, up to
 * loading by path from a content folder. The damage tests write one small valid file and change
 * single header fields by byte offset, so they rely on the writer's plain layout: a 44-byte header
 * with "fmt " at 12, "data" at 36 and the samples from 44 on.
 */
#include "engine/audio/AudioClip.h"
#include "engine/io/Resources.h"
#include "engine/audio/WavLoader.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>

#include <unistd.h>

namespace fs = std::filesystem;
using engine::AudioClip;
using engine::WavLoader;

namespace {

// Gives 44 bytes of header plus two per sample, so four samples make 52 bytes.
std::vector<uint8_t> MonoWav(std::vector<int16_t> samples, int rate = 22050)
{
    WavLoader::Data d;
    d.channels = 1;
    d.sampleRate = rate;
    d.samples = std::move(samples);
    return WavLoader::Write(d);
}

// Stores the lowest byte first, as WAV files require: 9 becomes 9, 0, 0, 0.
void Put32(std::vector<uint8_t>& b, size_t at, uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        b[at + static_cast<size_t>(i)] = static_cast<uint8_t>(v >> (8 * i));
}
void Put16(std::vector<uint8_t>& b, size_t at, uint16_t v)
{
    b[at] = static_cast<uint8_t>(v);
    b[at + 1] = static_cast<uint8_t>(v >> 8);
}

TEST(WavLoaderTest, ReadsWhatItWritesInMonoAndStereo)
{
    for (int channels : {1, 2}) {
        WavLoader::Data d;
        d.channels = channels;
        d.sampleRate = 22050;
        // Includes both ends of the 16-bit range, to catch clipping or a lost sign. The eight
        // samples make 8 frames in mono and 4 in stereo.
        d.samples = {0, 1000, -1000, 32767, -32768, 5, 6, 7};
        auto back = WavLoader::Parse(WavLoader::Write(d));
        ASSERT_TRUE(back) << channels;
        EXPECT_EQ(back->channels, channels);
        EXPECT_EQ(back->sampleRate, 22050);
        EXPECT_EQ(back->samples, d.samples);
        EXPECT_EQ(back->Frames(), d.samples.size() / static_cast<size_t>(channels));
    }
}

TEST(WavLoaderTest, SkipsUnknownChunksWithTheirPadByte)
{
    auto wav = MonoWav({100, 200});
    // Insert an odd-sized "LIST" chunk (3 bytes + pad) between fmt and data.
    std::vector<uint8_t> list = {'L', 'I', 'S', 'T', 3, 0, 0, 0, 'a', 'b', 'c', 0};
    // Offset 36 is the end of the format chunk: 12 bytes of RIFF header, 8 of chunk header and 16
    // of content.
    wav.insert(wav.begin() + 36, list.begin(), list.end());
    // The RIFF size leaves out its own first 8 bytes. It must grow with the insertion: 48 + 12 =
    // 60 bytes in all, so 52 is stored.
    Put32(wav, 4, static_cast<uint32_t>(wav.size() - 8));
    auto back = WavLoader::Parse(wav);
    ASSERT_TRUE(back);
    EXPECT_EQ(back->samples, (std::vector<int16_t>{100, 200}));
}

TEST(WavLoaderTest, RefusesDamagedAndUnsupportedFiles)
{
    const auto good = MonoWav({1, 2, 3, 4});
    struct Case {
        const char* what;
        std::function<void(std::vector<uint8_t>&)> damage;
    };
    // Each entry breaks one rule. A RIFF size of 52, for example, is too large because only 44
    // bytes follow that field, and a block alignment of 4 contradicts 16-bit mono, which has 2.
    const std::vector<Case> cases = {
        {"empty", [](auto& b) { b.clear(); }},
        {"too short", [](auto& b) { b.resize(10); }},
        {"not RIFF", [](auto& b) { b[0] = 'X'; }},
        {"not WAVE", [](auto& b) { b[8] = 'X'; }},
        {"RIFF size beyond the file", [](auto& b) { Put32(b, 4, static_cast<uint32_t>(b.size())); }},
        {"data size beyond the file", [](auto& b) { Put32(b, 40, 0xFFFFFFFFu); }},
        {"fmt size beyond the file", [](auto& b) { Put32(b, 16, 0x7FFFFFF0u); }},
        {"fmt chunk too small", [](auto& b) { Put32(b, 16, 8); }},
        {"not PCM", [](auto& b) { Put16(b, 20, 3); }},
        {"8-bit samples", [](auto& b) { Put16(b, 34, 8); }},
        {"three channels", [](auto& b) { Put16(b, 22, 3); }},
        {"zero sample rate", [](auto& b) { Put32(b, 24, 0); }},
        {"block alignment mismatch", [](auto& b) { Put16(b, 32, 4); }},
        {"no data chunk", [](auto& b) { b[36] = 'x'; }},
        {"no format chunk", [](auto& b) { b[12] = 'x'; }},
        {"data not whole frames", [](auto& b) {
             // The extra byte and both corrected sizes keep the chunks consistent with the file,
             // so what remains wrong is that 9 bytes do not divide into 2-byte frames.
             b.push_back(0);
             Put32(b, 40, 9);
             Put32(b, 4, static_cast<uint32_t>(b.size() - 8));
         }},
        {"truncated file", [](auto& b) { b.resize(b.size() - 3); }},
    };
    for (const auto& c : cases) {
        // Damages a copy, so that faults do not add up from case to case.
        auto bytes = good;
        c.damage(bytes);
        std::string error;
        EXPECT_FALSE(WavLoader::Parse(bytes, &error)) << c.what;
        EXPECT_FALSE(error.empty()) << c.what;
    }
}

TEST(AudioClipTest, ConvertsSamplesToFloatAndReportsItsShape)
{
    auto clip = AudioClip::FromWav("beep", MonoWav({16384, -16384, 0, 32767}, 22050));
    ASSERT_TRUE(clip);
    EXPECT_EQ(clip->name(), "beep");
    EXPECT_EQ(clip->channels(), 1);
    EXPECT_EQ(clip->frequency(), 22050);
    EXPECT_EQ(clip->samples(), 4);
    EXPECT_FLOAT_EQ(clip->length(), 4.0f / 22050.0f);
    // Samples are divided by 32768, so 16384 becomes 0.5. Reading past the last frame, as with 9
    // below, gives silence.
    EXPECT_FLOAT_EQ(clip->Sample(0, 0), 0.5f);
    EXPECT_FLOAT_EQ(clip->Sample(1, 0), -0.5f);
    EXPECT_FLOAT_EQ(clip->Sample(9, 0), 0.0f);

    EXPECT_FALSE(AudioClip::Create("bad", 3, 22050, {0, 0, 0}));
    // Three samples do not fill whole stereo frames. The cases around it fail on the channel count
    // and on a sample rate of zero.
    EXPECT_FALSE(AudioClip::Create("bad", 2, 22050, {0, 0, 0}));
    EXPECT_FALSE(AudioClip::Create("bad", 1, 0, {0}));
}

TEST(AudioClipTest, LoadsPackagedClipsOnceAndReportsDamage)
{
    // The process id keeps test runs at the same time out of each other's folders.
    const fs::path root = fs::temp_directory_path() / ("korvan-audio-" + std::to_string(::getpid()));
    fs::create_directories(root / "Sounds");
    {
        auto wav = MonoWav({1, 2, 3});
        std::ofstream(root / "Sounds" / "Hit.wav", std::ios::binary)
            .write(reinterpret_cast<const char*>(wav.data()), static_cast<std::streamsize>(wav.size()));
        std::ofstream(root / "Sounds" / "Broken.wav", std::ios::binary) << "RIFFnope";
    }
    const fs::path previous = engine::Resources::ContentRoot();
    engine::Resources::SetContentRoot(root);
    AudioClip::ClearCache();

    auto a = AudioClip::Load("Sounds/Hit");
    auto b = AudioClip::Load("Sounds/Hit");
    ASSERT_TRUE(a);
    // The second load returns the same object, not an equal copy. The clip's name is the last part
    // of its path, without the extension.
    EXPECT_EQ(a, b);
    EXPECT_EQ(a->name(), "Hit");
    EXPECT_EQ(a->samples(), 3);

    std::string error;
    EXPECT_FALSE(AudioClip::Load("Sounds/Missing", &error));
    EXPECT_NE(error.find("not found"), std::string::npos);
    // The file exists but cannot be parsed, and the message must say which clip it was. A path
    // leading out of the content root gives no clip either.
    EXPECT_FALSE(AudioClip::Load("Sounds/Broken", &error));
    EXPECT_NE(error.find("Sounds/Broken"), std::string::npos);
    EXPECT_FALSE(AudioClip::Load("../outside", &error));

    // Drops the cached clips and restores the old root before the folder is deleted, so later
    // tests do not see this one's files.
    AudioClip::ClearCache();
    engine::Resources::SetContentRoot(previous);
    fs::remove_all(root);
}

} // namespace
