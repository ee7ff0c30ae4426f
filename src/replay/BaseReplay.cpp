/*
 * Runs a replay from its clock to its file. Start sets the time origin, and Update then either
 * records a frame on a timer or plays one, passing the step on to the added streams, which read
 * the frame counters kept here. A saved file is a header, a compressed body, a footer and a
 * signature over all three; derived classes fill the parts through the Save and Load methods.
 * Loading goes in another order: signature, header, footer, then body. The path and memory
 * variants turn exceptions into a report and a failed result.
 */
#include "replay/BaseReplay.h"

#include <cmath>
#include <fstream>
#include <sstream>
#include <system_error>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/hmac.h>

#include "core/KeySetting.h"
#include "core/ZindleCompression.h"
#include "engine/io/Resources.h"
#include "engine/base/Time.h"
#include "replay/ReplayFunctions.h"

namespace korvan {

// The hooks are static, so setting one affects every replay at once.
engine::Hook<void(const std::exception&)> BaseReplay::exceptionReporter;
engine::Hook<std::string(const std::string&)> BaseReplay::translator;
engine::Hook<float()> BaseReplay::gameTimeSource;
engine::Hook<float()> BaseReplay::frameTimeSource;

namespace {

// The shipped default of the replay key, held masked: the key is the
// byte-wise exclusive-or of the two arrays.
constexpr KeySetting::Key maskedKey = {
    0xDB, 0x94, 0x82, 0xBC, 0xCE, 0x4F, 0x3C, 0xA2, 0x96, 0x3B, 0x28, 0x0C, 0x73, 0x7F, 0x89, 0x28,
    0x8C, 0x1F, 0xAD, 0xF3, 0xC7, 0x25, 0x47, 0x18, 0xCE, 0x25, 0x26, 0x7D, 0x1B, 0x1E, 0x49, 0x56,
};
constexpr KeySetting::Key keyMask = {
    0xA9, 0x26, 0x49, 0xE7, 0xCB, 0x20, 0x37, 0xB1, 0x46, 0x0B, 0x7F, 0x57, 0x71, 0x68, 0x5B, 0xBB,
    0xE9, 0xF8, 0x3A, 0x04, 0xFA, 0xF9, 0x2C, 0x47, 0xCF, 0xA3, 0x73, 0xFB, 0x58, 0xE9, 0xA4, 0x82,
};

// Created on first use and shared by all replays, so a key set through one is the key for the
// rest.
KeySetting& ReplayKey()
{
    static KeySetting key(BaseReplay::KEY_ENVIRONMENT_VARIABLE, BaseReplay::KEY_FILE_NAME, maskedKey, keyMask);
    return key;
}

} // namespace

BaseReplay::BaseReplay()
{
    // Avoids repeated reallocation during the first 1200 frames; longer recordings simply grow.
    frameTimestamps.reserve(1200);
}

BaseReplay::~BaseReplay() = default;

// Recording and playback both take their time from here, so a set hook moves the two together.
float BaseReplay::GameTime()
{
    return gameTimeSource.IsSet() ? gameTimeSource() : engine::Time::GameTime();
}

float BaseReplay::FrameTime()
{
    return frameTimeSource.IsSet() ? frameTimeSource() : engine::Time::DeltaTime();
}

void BaseReplay::Report(const std::exception& e)
{
    exceptionReporter.Invoke(e);
}

// ---- clock and streams ----

void BaseReplay::Start(float howManySecondsAheadToStart)
{
    // Moving the origin back makes the replay begin part-way in: at game time 100 with 2 seconds
    // ahead the origin is 98 and the replay time starts at 2. The state is not set here, and
    // Update does nothing while it is NONE.
    timestampAtStart = GameTime() - howManySecondsAheadToStart;
    bActive = true;
}

void BaseReplay::Stop()
{
    // Frames, timestamps and the play position stay as they are; Reset is what rewinds.
    bActive = false;
    state = State::NONE;
}

void BaseReplay::Reset()
{
    // Until the next Start there is no origin, and the replay time is NaN. Lowering bActive keeps
    // Update from working with it. Recorded frames are kept, so the same replay can be played
    // again.
    timestampAtStart = std::numeric_limits<float>::quiet_NaN();
    timeTillNextFrame = 0.0f;
    bActive = false;
    frameIter = 0;
    if (fx)
        fx->Reset();
    if (pickups)
        pickups->Reset();
}

void BaseReplay::Update()
{
    if (!bActive)
        return;
    switch (state) {
    case State::RECORDING:
        // The timer restarts at the full interval after each frame, and the overshoot is not
        // carried over. With an interval of 0.05 and steps of 0.016, the fourth step reaches
        // -0.014 and records, so frames lie 0.064 apart. Playback stays true to this because the
        // actual times are stored.
        timeTillNextFrame -= FrameTime();
        if (timeTillNextFrame < 0.0f)
            RecordFrame();
        break;
    case State::PLAYBACK:
        PlayFrame();
        break;
    case State::NONE:
        break;
    }
}

void BaseReplay::AddRecorder(BaseRecordingStream* recorder)
{
    if (!recorder)
        return;
    // The replay keeps the bare pointer and does not delete it, so the stream has to live as long
    // as the replay uses it. Adding a stream twice would step it twice per frame.
    recorder->controller = this;
    recorderObjects.push_back(recorder);
}

float BaseReplay::CurrentReplayTime() const
{
    return GameTime() - timestampAtStart;
}

float BaseReplay::TimeSinceLastFrame() const
{
    // Without a frame there is nothing to measure from, and back() may not be called on an empty
    // list.
    if (frameCount == 0 || frameTimestamps.empty())
        return 0.0f;
    return CurrentReplayTime() - frameTimestamps.back();
}

void BaseReplay::RecordFrame()
{
    // Repeated here because a direct call does not pass through the check in Update.
    if (!bActive)
        return;
    // The file keeps frame indexes in 16 bits: the recording ends here.
    if (frameCount >= MAX_FRAMES) {
        // The timer is still reset, so the limit is tested once per interval and not on every
        // update.
        timeTillNextFrame = frameInterval;
        return;
    }
    // The timestamp and the count go first: streams derive their frame index from frameCount, and
    // a sample must have a time to belong to.
    frameTimestamps.push_back(CurrentReplayTime());
    frameCount += 1;
    onBeforeRecordFrame.Invoke();
    for (auto* recorder : recorderObjects)
        if (recorder->bRecordingActive)
            recorder->RecordFrame();
    onAfterRecordFrame.Invoke();
    timeTillNextFrame = frameInterval;
}

void BaseReplay::CalculateFrameIter()
{
    const float e = CurrentReplayTime();
    // Ends as the index of the last timestamp not later than now, or -1 before the first. The
    // early break relies on ascending times.
    int i = -1;
    for (size_t idx = 0; idx < frameTimestamps.size(); ++idx) {
        if (frameTimestamps[idx] > e)
            break;
        i = static_cast<int>(idx);
    }
    // Moves one frame at most and never back. With times 0.0, 0.1, 0.2 and 0.3 and now at 0.25 the
    // target is 2, and frameIter goes from 0 to 1 and reaches 2 on the next call. Streams thus see
    // each frame in turn and do not jump over the edge of a range.
    if (frameIter < i)
        frameIter += 1;
}

void BaseReplay::PlayFrame()
{
    // Has to come first, as the streams below read frameIter.
    CalculateFrameIter();
    onBeforePlayFrame.Invoke();
    bool someStreamPlaying = false;
    for (auto* recorder : recorderObjects) {
        recorder->PlayFrame();
        // Read after the stream's own step, which is what updates the flag.
        if (!recorder->bLastFrameSet)
            someStreamPlaying = true;
    }
    if (fx)
        fx->Update(CurrentReplayTime());
    if (someStreamPlaying)
        bHasPlayedLastFrame = false;
    onAfterPlayFrame.Invoke();
    // bActive is tested again because a callback above may have stopped the replay.
    // bHasPlayedLastFrame limits the completion call to one per run, and a stream that plays again
    // lowers it. With no handler the flag stays down, so one added later is still called.
    if (bActive && !someStreamPlaying && !bHasPlayedLastFrame && !onAfterPlaybackComplete.Empty()) {
        onAfterPlaybackComplete.Invoke();
        bHasPlayedLastFrame = true;
    }
}

void BaseReplay::ReadTimeStamps(ReplayReader& bin)
{
    // Written as an unsigned 16-bit number, so runs of more than 32,767
    // frames read back.
    const int count = bin.ReadUInt16();
    // Refused before decoding, so a replay that loads has at least one timestamp.
    if (count == 0)
        throw ReplayReader::Error("a replay without frames");
    frameTimestamps = ReplayFunctions::DecodeTimestamps(bin, count);
    frameCount = count;
}

void BaseReplay::WriteTimeStamps(ReplayWriter& bin) const
{
    // Tested before the cast below, which would silently wrap a larger count.
    if (frameTimestamps.size() > static_cast<size_t>(MAX_FRAMES))
        throw ReplayWriter::Error("too many frames for a replay file");
    bin.WriteUInt16(static_cast<uint16_t>(frameTimestamps.size()));
    ReplayFunctions::EncodeTimestamps(bin, frameTimestamps);
}

// ---- effects and pickups ----

void BaseReplay::AddFxRecordingSystem(FxResult result)
{
    // Replaces a system that is already there, along with what it has recorded.
    fx = std::make_unique<FxRecordingSystem>(std::move(result));
}

void BaseReplay::AddFxRecordingSystem(FxResultWithVelocity result)
{
    fx = std::make_unique<FxRecordingSystem>(std::move(result));
}

void BaseReplay::AddFxItem(int type, const glm::vec3& position, const glm::quat& rotation)
{
    // Without an effects system the item is dropped. Otherwise it is stamped with the replay time,
    // so Start must have run.
    if (fx)
        fx->AddFxItem(type, CurrentReplayTime(), position, rotation);
}

void BaseReplay::AddFxItem(int type, const glm::vec3& position, const glm::quat& rotation, const glm::vec3& velocity)
{
    if (fx)
        fx->AddFxItem(type, CurrentReplayTime(), position, rotation, velocity);
}

void BaseReplay::ReadFxSystem(ReplayReader& bin)
{
    // A system without a callback is enough to read the block, which moves the reader on to
    // whatever follows it.
    if (!fx)
        fx = std::make_unique<FxRecordingSystem>(FxResult{});
    fx->Read(bin);
}

void BaseReplay::WriteFxSystem(ReplayWriter& bin) const
{
    // Writes an empty system when there is none, so the block is present in either case and
    // ReadFxSystem can read it unconditionally.
    if (fx)
        fx->Write(bin);
    else
        FxRecordingSystem(FxResult{}).Write(bin);
}

void BaseReplay::AddPickupRecordingSystem(PickupRecordingSystem::ApplyClaimedPickup applyClaimedPickup)
{
    pickups = std::make_unique<PickupRecordingSystem>(std::move(applyClaimedPickup));
}

void BaseReplay::AddPickup(int type)
{
    if (pickups)
        pickups->AddPickup(type);
}

void BaseReplay::AddClaimedPickup(int type, float duration)
{
    if (pickups)
        pickups->AddClaimedPickup(CurrentReplayTime(), type, duration);
}

void BaseReplay::UpdateClaimedPickups()
{
    // Uses the replay's own clock; the overload below takes a time from the caller.
    UpdateClaimedPickups(CurrentReplayTime());
}

void BaseReplay::UpdateClaimedPickups(float timestamp)
{
    if (pickups)
        pickups->UpdateClaimedPickups(timestamp);
}

int BaseReplay::GetNextPickup()
{
    // -1 means that there is no pickup system to ask.
    return pickups ? pickups->GetNextPickup() : -1;
}

void BaseReplay::ReadPickupSystem(ReplayReader& bin)
{
    // As with the effects, a system with no callback is made so that the block can be read.
    if (!pickups)
        pickups = std::make_unique<PickupRecordingSystem>(nullptr);
    pickups->Read(bin);
}

void BaseReplay::WritePickupSystem(ReplayWriter& bin) const
{
    // An empty system keeps the block in the file, matching the unconditional read above.
    if (pickups)
        pickups->Write(bin);
    else
        PickupRecordingSystem(nullptr).Write(bin);
}

// ---- errors ----

const char* BaseReplay::ErrorName(Error error)
{
    switch (error) {
    case Error::None: return "None";
    case Error::WrongVersion: return "WrongVersion";
    case Error::OlderVersion: return "OlderVersion";
    case Error::NewerVersion: return "NewerVersion";
    case Error::RulesHashError: return "RulesHashError";
    case Error::Unknown: return "Unknown";
    }
    return "Unknown";
}

std::string BaseReplay::GetErrorMsg() const
{
    // Gives, for example, "onlinereplays.WrongVersion", which is also the text returned when no
    // translator is set.
    std::string key = std::string("onlinereplays.") + ErrorName(lastError);
    return translator.IsSet() ? translator(key) : key;
}

// ---- file parts ----

void BaseReplay::SaveHeader(ReplayWriter&) {}
// The base writes nothing for any part, and its Load counterparts return false, so a replay loads
// only through a class that overrides them.
void BaseReplay::SaveFooter(ReplayWriter&) {}
void BaseReplay::SaveData(ReplayWriter&) {}

bool BaseReplay::LoadHeader(ReplayReader&, int& versionMajor, int& versionMinor)
{
    versionMajor = 0;
    versionMinor = 0;
    return false;
}

bool BaseReplay::LoadFooter(ReplayReader&, int, int) { return false; }
bool BaseReplay::LoadData(ReplayReader&, int, int) { return false; }

// ---- the file ----

BaseReplay::Key BaseReplay::GetCryptoKey()
{
    return ReplayKey().Get();
}

void BaseReplay::SetCryptoKey(const Key& key)
{
    ReplayKey().Set(key);
}

void BaseReplay::ResetCryptoKey()
{
    ReplayKey().Reset();
}

// Computes HMAC-SHA256 over the data with the current replay key. Saving and loading both use it,
// so a file signed under one key does not load under another.
std::array<uint8_t, BaseReplay::SIGNATURE_LENGTH> BaseReplay::Sign(std::span<const uint8_t> data)
{
    Key key = GetCryptoKey();
    std::array<uint8_t, SIGNATURE_LENGTH> digest{};
    unsigned int length = 0;
    const unsigned char* ok = HMAC(EVP_sha256(), key.data(), static_cast<int>(key.size()), data.data(), data.size(),
                                   digest.data(), &length);
    // The local copy of the key is wiped before the result is tested, so it is gone on the
    // throwing path too.
    OPENSSL_cleanse(key.data(), key.size());
    if (!ok || length != digest.size())
        throw std::runtime_error("replay signature could not be computed");
    return digest;
}

void BaseReplay::SaveDataToStream(std::ostream& outStream)
{
    if (!outStream.good())
        throw std::runtime_error("the replay stream cannot be written");
    // The file is built in memory because the signature needs all bytes ahead of it. A failure up
    // to that point leaves the stream untouched.
    ReplayWriter file;
    SaveHeader(file);
    ReplayWriter body;
    SaveData(body);
    const auto& bodyBytes = body.Bytes();
    auto compressed = ZindleCompression::Compress(bodyBytes, 0, static_cast<int64_t>(bodyBytes.size()));
    if (!compressed)
        throw std::runtime_error("the replay body could not be compressed");
    // No length is written here: the loader takes the body to be whatever lies between the header
    // and the trailer.
    file.WriteBytes(*compressed);
    SaveFooter(file);
    // Must follow SaveFooter, so that the footer is signed as well.
    auto signature = Sign(file.Bytes());
    file.WriteBytes(signature);
    const auto& bytes = file.Bytes();
    outStream.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Flushed before the check, so that a failure in buffered output shows up in the stream's
    // state.
    outStream.flush();
    if (!outStream.good())
        throw std::runtime_error("the replay stream could not be written");
}

std::optional<std::vector<uint8_t>> BaseReplay::SaveDataToMemory()
{
    try {
        std::ostringstream out(std::ios::binary);
        SaveDataToStream(out);
        const std::string s = std::move(out).str();
        return std::vector<uint8_t>(s.begin(), s.end());
    } catch (const std::exception& e) {
        Report(e);
        return std::nullopt;
    }
}

bool BaseReplay::SaveDataToPath(const std::filesystem::path& filePath)
{
    std::filesystem::path temp = filePath;
    // The temporary file sits beside the target, so the rename stays in one folder, and an earlier
    // file keeps its contents until the new one is complete.
    temp += ".saving";
    try {
        {
            std::ofstream out(temp, std::ios::binary | std::ios::trunc);
            if (!out)
                throw std::runtime_error("the replay file could not be created");
            SaveDataToStream(out);
            // Closed by hand so that a failure while closing is seen before the rename; the scope
            // ends the stream's life ahead of it.
            out.close();
            if (!out)
                throw std::runtime_error("the replay file could not be written");
        }
        std::filesystem::rename(temp, filePath);
        return true;
    } catch (const std::exception& e) {
        std::error_code ec;
        // The error_code form does not throw, so a failed clean-up cannot escape from this
        // handler.
        std::filesystem::remove(temp, ec);
        Report(e);
        return false;
    }
}

bool BaseReplay::LoadData(std::span<const uint8_t> input, bool loadHeaderOnly)
{
    // Cleared for each load. A wrong size or signature returns false and leaves it at None.
    lastError = Error::None;
    ReplayReader bin(input);
    int versionMajor = 0;
    int versionMinor = 0;
    if (loadHeaderOnly) {
        // A preview reads the header and nothing else: the bytes it is given
        // are the start of a file, unsigned by themselves.
        if (!LoadHeader(bin, versionMajor, versionMinor))
            return false;
        // Tells later users that only the header's fields come from this input.
        IsHeaderOnly = true;
        return true;
    }

    // A full load parses nothing, not even the header (whose course record
    // sends the reader to the grammar files), before the signature over
    // every byte ahead of it is right.
    if (input.size() < TRAILER_LENGTH)
        return false;
    // The signature is the last 32 bytes, so of a 1000-byte input the first 968 are signed.
    const size_t signedLength = input.size() - SIGNATURE_LENGTH;
    const auto expected = Sign(input.first(signedLength));
    // CRYPTO_memcmp takes the same time wherever the bytes differ, so timing does not tell how
    // much of a signature matched.
    if (CRYPTO_memcmp(expected.data(), input.data() + signedLength, SIGNATURE_LENGTH) != 0)
        return false;

    if (!LoadHeader(bin, versionMajor, versionMinor))
        return false;
    IsHeaderOnly = false;
    // The header's length is not stored; where the reader stopped is where the body begins.
    const size_t headerEnd = bin.Position();
    // The earlier size check did not know the header's length. Without this one the footer could
    // overlap the header, and the body length below would wrap around.
    if (input.size() < headerEnd + TRAILER_LENGTH)
        return false;
    // Found from the end, which requires the footer to have a fixed length: TRAILER_LENGTH covers
    // it together with the signature.
    const size_t footerStart = input.size() - TRAILER_LENGTH;
    bin.Seek(footerStart);
    if (!LoadFooter(bin, versionMajor, versionMinor))
        return false;

    const auto body =
        ZindleCompression::DecompressBytes(input.subspan(headerEnd, footerStart - headerEnd), MAX_BODY_SIZE);
    // The body has its own reader, so positions inside it count from the start of the unpacked
    // data.
    ReplayReader bodyReader(body);
    return LoadData(bodyReader, versionMajor, versionMinor);
}

bool BaseReplay::LoadDataFromMemory(std::span<const uint8_t> buffer, bool loadHeaderOnly)
{
    try {
        // Parsing, signing and unpacking may throw; here that becomes a report and false, while a
        // plain mismatch returns false without a report.
        return LoadData(buffer, loadHeaderOnly);
    } catch (const std::exception& e) {
        Report(e);
        return false;
    }
}

bool BaseReplay::LoadDataFromPath(const std::filesystem::path& filePath, bool loadHeaderOnly)
{
    try {
        std::error_code ec;
        // A missing path or a folder gives false without a report, as the error_code form does not
        // throw.
        if (!std::filesystem::is_regular_file(filePath, ec))
            return false;
        const auto size = std::filesystem::file_size(filePath, ec);
        // Checked before the buffer is allocated, so an oversized file costs no memory.
        if (ec || size > MAX_FILE_SIZE)
            return false;
        std::ifstream in(filePath, std::ios::binary);
        if (!in)
            return false;
        std::vector<uint8_t> bytes(static_cast<size_t>(size));
        in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
        // Keeps only the bytes that were really read; on a full load a file cut short then fails
        // at the signature.
        bytes.resize(static_cast<size_t>(in.gcount()));
        return LoadDataFromMemory(bytes, loadHeaderOnly);
    } catch (const std::exception& e) {
        Report(e);
        return false;
    }
}

bool BaseReplay::LoadDataFromResources(std::string_view filePath, bool loadHeaderOnly)
{
    auto bytes = engine::Resources::LoadBytes(filePath);
    // A missing resource is a plain false, with no report.
    if (!bytes)
        return false;
    return LoadDataFromMemory(*bytes, loadHeaderOnly);
}

} // namespace korvan
