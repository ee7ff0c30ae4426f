/*
 * Records a ride and plays it back through four streams (ragdoll, board, rider body, steering) and
 * several event lists, and codes the replay's header, footer and body. The base class drives it:
 * its frame events call the handlers subscribed in the constructor, which detect jump changes
 * while recording and fire toggles, claims and the end of the run during playback. Each list has a
 * cursor that moves past new entries while recording; Reset rewinds them all before playback. The
 * body carries no tags, so SaveData, LoadData and the order in which CreateRecorders makes the
 * streams must agree.
 */
#include "replay/KorvanReplay.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <optional>
#include <string>

#include "core/GameData.h"
#include "engine/base/Clock.h"
#include "replay/ReplayFunctions.h"

namespace korvan {

engine::Hook<uint32_t()> KorvanReplay::saveTimeSource;

namespace {

// Room for two minutes at 10 frames per second.
constexpr int DEFAULT_STREAM_FRAMES = 1200;

// The largest turn input the fixed-point coding keeps: 1.0 itself would wrap
// to -1.0, steering the played rider hard the other way.
constexpr float MAX_STORED_TURN = 32767.0f / 32768.0f;

// A read track whose claims or handed-out values lie outside what they index
// is damaged data, refused as a body that does not parse.
// Without a handed-out count the handed-out values are not checked.
void CheckTrack(const PickupRecordingSystem& track, int claimCount, std::optional<int> handedOutCount,
                const char* what)
{
    // Valid claim indexes run from 0 to claimCount - 1. The check runs once the track is read,
    // before playback can use a value as an index.
    for (const auto& claim : track.pickupsClaimed)
        if (claim.pickupIndex < 0 || claim.pickupIndex >= claimCount)
            throw ReplayReader::Error(std::string("a claim outside its table in the replay's ") + what);
    if (!handedOutCount)
        return;
    for (int value : track.pickupsOnField)
        if (value < 0 || value >= *handedOutCount)
            throw ReplayReader::Error(std::string("a handed-out value out of range in the replay's ") + what);
}

bool KnownCrashType(int type)
{
    // Relies on the enumerators from Landing to Hydrant being contiguous. A crash type added
    // outside that span must be added here too, or LoadData refuses every replay that holds it.
    return (type >= static_cast<int>(CrashType::Landing) && type <= static_cast<int>(CrashType::Hydrant)) ||
           type == static_cast<int>(CrashType::OutOfBounds);
}

uint32_t SaveTime()
{
    if (KorvanReplay::saveTimeSource.IsSet())
        return KorvanReplay::saveTimeSource();
    const auto seconds = std::chrono::floor<std::chrono::seconds>(engine::Clock::UtcNow()).time_since_epoch().count();
    // A clock set before 1970 gives a negative count, which the unsigned cast would turn into a
    // huge time, so it is held at 0.
    return static_cast<uint32_t>(std::max<int64_t>(seconds, 0));
}

} // namespace

KorvanReplay::KorvanReplay()
{
    trafficSeeds.reserve(20);
    toggleDetachedFromBoard.reserve(3);
    deathes.reserve(3);
    toggleJumpInput.reserve(50);
    // Called from a constructor, this runs the Reset of this class and not that of a class derived
    // from it.
    Reset();
    // The handlers capture this, which stays valid because a replay can be neither copied nor
    // moved.
    onAfterRecordFrame.Subscribe([this] { AfterRecordFrame(); });
    onBeforePlayFrame.Subscribe([this] { BeforePlayFrame(); });
    onAfterPlayFrame.Subscribe([this] { AfterPlayFrame(); });
}

KorvanReplay::~KorvanReplay() = default;

void KorvanReplay::Reset()
{
    BaseReplay::Reset();
    if (crashEffects)
        crashEffects->Reset();
    // Only the cursors and the playback state go back; the recorded lists stay, so the same run
    // can be played again. jumpInput has to return to false together with its cursor, since
    // playback works out the button state by flipping it once per toggle.
    trafficSeedCurrent = 0;
    toggleDetachedFromBoardCurrent = 0;
    toggleJumpInputCurrent = 0;
    bTorsoRested = false;
    jumpInput = false;
}

void KorvanReplay::CreateSteeringRecorder(int numFrames)
{
    // The four callbacks reach the stream through the steeringRecorder member, because the stream
    // does not exist yet when they are built. They look it up at each call and so work on
    // whichever stream the member then holds.
    auto play = [this](const float& from, const float& to, float interpolation, float) {
        // Clamping keeps the input between the two samples: from 0.2 to 0.6, an interpolation of
        // 0.5 gives 0.4, and 1.5 gives 0.6 rather than 0.8.
        if (steeringRecorder && steeringRecorder->target)
            *steeringRecorder->target = from + (to - from) * std::clamp(interpolation, 0.0f, 1.0f);
    };
    auto sample = [this]() -> float {
        // Without a target the sample is 0, so a frame is still appended and the samples stay in
        // step with the recorded frames.
        return steeringRecorder && steeringRecorder->target ? *steeringRecorder->target : 0.0f;
    };
    auto read = [this](ReplayReader& bin) {
        const int count = bin.ReadUInt16();
        // Each sample takes two bytes; checking the count against the input first keeps a damaged
        // count from reserving memory for samples that are not there.
        bin.Require(static_cast<size_t>(count), 2);
        // Samples are appended to what the stream holds, so reading expects a fresh stream, which
        // LoadData provides by making all streams anew.
        steeringRecorder->frames.reserve(steeringRecorder->frames.size() + static_cast<size_t>(count));
        for (int i = 0; i < count; ++i)
            steeringRecorder->AddFrame(ReplayFunctions::ReadFixedPoint(bin));
    };
    auto write = [this](ReplayWriter& bin) {
        const auto& frames = steeringRecorder->frames;
        if (frames.size() > 65535)
            throw ReplayWriter::Error("too many steering samples for a replay file");
        bin.WriteUInt16(static_cast<uint16_t>(frames.size()));
        for (size_t i = 0; i < frames.size(); ++i)
            ReplayFunctions::WriteFixedPoint(std::clamp(steeringRecorder->FrameData(i), -1.0f, MAX_STORED_TURN), bin);
    };
    // recorderObjects holds plain pointers, so the old stream is taken out before the assignment
    // below destroys it; otherwise the list would keep a dangling pointer.
    if (steeringRecorder)
        std::erase(recorderObjects, steeringRecorder.get());
    // The frame number is only reserved room. Zero or less picks the default, and a longer ride
    // simply grows the vector.
    steeringRecorder = std::make_unique<SteeringStream>(numFrames > 0 ? numFrames : DEFAULT_STREAM_FRAMES,
                                                        std::move(play), std::move(sample), std::move(read),
                                                        std::move(write));
    steeringRecorder->bReturnPhysics = false;
    AddRecorder(steeringRecorder.get());
}

namespace {

// Swaps in a new stream and unregisters the old one before it is destroyed. It does not register
// the new one: the caller must follow with AddRecorder, which also fixes the stream's place in the
// order.
template <class Stream>
void Replace(std::vector<BaseRecordingStream*>& registered, std::unique_ptr<Stream>& slot, int numFrames)
{
    if (slot)
        std::erase(registered, slot.get());
    slot = std::make_unique<Stream>(numFrames);
    slot->bReturnPhysics = false;
    slot->interpolateMode = ReplayFunctions::InterpolateMode::Spline;
}

} // namespace

void KorvanReplay::CreateRagdollRecorder(int numFrames)
{
    Replace(recorderObjects, ragdollRecorder, numFrames);
    AddRecorder(ragdollRecorder.get());
}

void KorvanReplay::CreateBoardRecorder(int numFrames)
{
    Replace(recorderObjects, boardRecorder, numFrames);
    AddRecorder(boardRecorder.get());
}

void KorvanReplay::CreateKorvanRecorder(int numFrames)
{
    Replace(recorderObjects, korvanRecorder, numFrames);
    AddRecorder(korvanRecorder.get());
}

void KorvanReplay::CreateRecordingStreams()
{
    // Drops every registered stream, including any added from elsewhere, so that the list holds
    // just the four made below in this order.
    recorderObjects.clear();
    CreateRagdollRecorder(300);
    CreateBoardRecorder(DEFAULT_STREAM_FRAMES);
    CreateKorvanRecorder(DEFAULT_STREAM_FRAMES);
    CreateSteeringRecorder(DEFAULT_STREAM_FRAMES);
}

void KorvanReplay::CreateRecorders()
{
    // LoadData reads the streams in the order they are registered here, so this order must match
    // the one SaveData writes: ragdoll, board, korvan, steering. Swapping two calls would make
    // each stream parse the other's bytes.
    CreateRagdollRecorder(0);
    CreateBoardRecorder(0);
    CreateKorvanRecorder(0);
    CreateSteeringRecorder(0);
}

void KorvanReplay::SetRecorderTargets(engine::Rigidbody* upperBody, engine::Rigidbody* lowerBody,
                                      engine::Rigidbody* board, engine::Rigidbody* body, float* turnInput)
{
    // Targets are held by the streams themselves, so this has to be called after the streams are
    // made and again whenever they are replaced, as a load of the body does. A stream that does
    // not exist is skipped.
    if (ragdollRecorder)
        ragdollRecorder->SetTargets(upperBody, lowerBody);
    if (boardRecorder)
        boardRecorder->SetTargets(board);
    if (korvanRecorder)
        korvanRecorder->SetTargets(body);
    if (steeringRecorder)
        steeringRecorder->SetTargets(turnInput);
}

void KorvanReplay::ToggleDetachedFromBoard()
{
    // Only the time is stored; whether a toggle attaches or detaches follows from its position in
    // the list. The first attaches the rider, the second is a crash, the third a revival, and so
    // on in turn.
    toggleDetachedFromBoard.push_back(CurrentReplayTime());
    ++toggleDetachedFromBoardCurrent;
    // A frame is taken on both sides of the switch. This one gives the streams about to end a last
    // sample at the moment of the toggle, and the one at the end of the method gives the streams
    // just started their first, so neither side has to wait for the next tick of the frame clock.
    RecordFrame();
    const bool attached = bAttachedToBoard();
    // Ragdoll and board record while the rider is off the board, the rider's body and steering
    // while on it; each toggle hands over from one pair to the other.
    for (BaseRecordingStream* crashed : {static_cast<BaseRecordingStream*>(ragdollRecorder.get()),
                                         static_cast<BaseRecordingStream*>(boardRecorder.get())})
        if (crashed) {
            if (attached)
                crashed->EndRecording();
            else
                crashed->StartRecording();
        }
    for (BaseRecordingStream* riding : {static_cast<BaseRecordingStream*>(korvanRecorder.get()),
                                        static_cast<BaseRecordingStream*>(steeringRecorder.get())})
        if (riding) {
            if (attached)
                riding->StartRecording();
            else
                riding->EndRecording();
        }
    RecordFrame();
}

void KorvanReplay::ToggleDetachedFromBoard(CrashType deathType)
{
    // Meant for toggles that leave the board: playback pairs the k-th entry with the k-th crash,
    // so an entry added for an attaching toggle would shift the type of every later crash. The
    // value passes through 16 bits because the file stores it that way.
    deathes.push_back(static_cast<int>(static_cast<uint16_t>(deathType)));
    ToggleDetachedFromBoard();
}

void KorvanReplay::DeactivateRecorders()
{
    for (BaseRecordingStream* stream : {static_cast<BaseRecordingStream*>(korvanRecorder.get()),
                                        static_cast<BaseRecordingStream*>(boardRecorder.get()),
                                        static_cast<BaseRecordingStream*>(steeringRecorder.get()),
                                        static_cast<BaseRecordingStream*>(ragdollRecorder.get())})
        if (stream)
            stream->EndRecording();
}

void KorvanReplay::OnGrounded()
{
    // A landing gets its own frame unless one was taken within the last half frame interval. At
    // 0.08 s after the last frame it records; at 0.03 s it does not.
    if (TimeSinceLastFrame() > 0.05f)
        RecordFrame();
}

void KorvanReplay::SetKorvanRecorderResults(bool enabled)
{
    if (korvanRecorder)
        korvanRecorder->bIgnoreResults = !enabled;
}

void KorvanReplay::AfterRecordFrame()
{
    // Kept as a running maximum, so the stored distance does not fall when the rider moves back.
    if (hooks.runDistance)
        distance = std::max(distance, hooks.runDistance());
    const bool held = hooks.jumpHeld && hooks.jumpHeld();
    const size_t n = toggleJumpInput.size();
    // Each toggle flips the button from an initial released state, so an odd count means held.
    // With three toggles stored and the button now up, a fourth is added. The button is compared
    // once per recorded frame, so a press and release between two frames leaves no toggle.
    const bool impliedHeld = n % 2 == 1;
    if (held != impliedHeld)
        AddJumpToggle();
}

void KorvanReplay::BeforePlayFrame()
{
    // Done ahead of the frame, so that attachment and physics are already switched when the
    // streams place the bodies.
    UpdateDetachedFromBoard(CurrentReplayTime());
}

void KorvanReplay::AfterPlayFrame()
{
    const float now = CurrentReplayTime();
    // A ghost rider's replay changes nothing of the run it rides beside: its
    // powerups, crash effects and end are its own.
    if (!bGhost()) {
        UpdateClaimedPickups();
        UpdateCrashEffectPickups();
    }
    // Fires once per playback, since only Reset clears the flag. An end time of 0 or less means
    // that the replay has no end to announce. A ghost sets the flag as well but leaves the game
    // running.
    if (!bTorsoRested && endOfReplayTimestamp > 0.0f && now > endOfReplayTimestamp) {
        bTorsoRested = true;
        if (!bGhost() && hooks.endGame)
            hooks.endGame();
    }
    UpdateJumpToggled(now);
}

void KorvanReplay::UpdateDetachedFromBoard(float now)
{
    // A loop rather than a single test, because one slow step can pass several toggles, and each
    // has to reach the hooks in order.
    while (toggleDetachedFromBoardCurrent < static_cast<int>(toggleDetachedFromBoard.size()) &&
           now > toggleDetachedFromBoard[static_cast<size_t>(toggleDetachedFromBoardCurrent)]) {
        const int c = toggleDetachedFromBoardCurrent;
        // Advanced before the hooks run, so a hook that leads back here does not handle the same
        // toggle twice.
        toggleDetachedFromBoardCurrent = c + 1;
        // With c counted from 0, even entries attach and odd ones crash. Entry 0 is the start of
        // the ride and calls no revive; entry 1 is the first crash and uses deathes[0]; entry 2
        // revives; entry 3 is the second crash and uses deathes[1].
        const bool attached = c % 2 == 0;
        if (hooks.setPhysicsForPlayback)
            hooks.setPhysicsForPlayback(attached);
        if (!attached) {
            // Crash k (k = 1, 2, ...) is toggle 2k; its type is entry k - 1.
            const size_t crash = static_cast<size_t>(c / 2);
            // A crash with no stored type plays as a plain fall.
            const CrashType type = crash < deathes.size() ? static_cast<CrashType>(deathes[crash]) : CrashType::Fall;
            if (hooks.crash)
                hooks.crash(type);
        } else if (c != 0 && hooks.revive) {
            hooks.revive();
        }
    }
}

void KorvanReplay::UpdateJumpToggled(float now)
{
    while (toggleJumpInputCurrent < static_cast<int>(toggleJumpInput.size()) &&
           now > toggleJumpInput[static_cast<size_t>(toggleJumpInputCurrent)]) {
        // Every passed toggle reaches the hook, even within one step: with toggles at 2.0 and 2.1
        // and a step at 2.3, the hook gets true and then false, so a short tap is not lost.
        jumpInput = !jumpInput;
        if (hooks.setJumpInput)
            hooks.setJumpInput(jumpInput);
        ++toggleJumpInputCurrent;
    }
}

void KorvanReplay::CreateCrashEffectRecordingSystem(PickupRecordingSystem::ApplyClaimedPickup activate)
{
    // Replaces the whole track, so events held by an earlier one are gone.
    crashEffects = std::make_unique<PickupRecordingSystem>(std::move(activate));
}

void KorvanReplay::AddTrafficSeed(int i)
{
    trafficSeeds.push_back(i);
    // Keeps the cursor at the end while recording, so GetNextTrafficSeed returns -1 until Reset
    // rewinds it.
    ++trafficSeedCurrent;
}

int KorvanReplay::GetNextTrafficSeed()
{
    // Hands out the seeds in the order they were recorded, one per call. It returns -1 once they
    // run out, and the caller then needs a seed of its own.
    if (trafficSeedCurrent >= 0 && static_cast<size_t>(trafficSeedCurrent) < trafficSeeds.size())
        return trafficSeeds[static_cast<size_t>(trafficSeedCurrent++)];
    return -1;
}

void KorvanReplay::AddJumpToggle()
{
    toggleJumpInput.push_back(CurrentReplayTime());
    ++toggleJumpInputCurrent;
}

void KorvanReplay::AddCrashEffectPickup(int type, float duration)
{
    // Without a track the event is dropped silently, so CreateCrashEffectRecordingSystem has to
    // come before recording.
    if (crashEffects)
        crashEffects->AddClaimedPickup(CurrentReplayTime(), type, duration);
}

void KorvanReplay::UpdateCrashEffectPickups()
{
    if (crashEffects)
        crashEffects->UpdateClaimedPickups(CurrentReplayTime());
}

int KorvanReplay::GetCrashEffectIter()
{
    return crashEffects ? crashEffects->GetNextPickup() : -1;
}

void KorvanReplay::AddCrashEffectIter(int iter)
{
    if (crashEffects)
        crashEffects->AddPickup(iter);
}

// ---- header and footer ----

void KorvanReplay::SaveHeader(ReplayWriter& output)
{
    // Fields are written in the order LoadHeader_v2 reads them. A field added or moved here needs
    // a new minor version and a matching branch in the reader, or existing files would be misread.
    output.WriteUInt32(MAGIC_NONCE);
    output.WriteUInt16(static_cast<uint16_t>(VERSION_MAJOR));
    output.WriteUInt16(static_cast<uint16_t>(VERSION_MINOR));
    output.WriteUInt32(SaveTime());
    worldBuilderInfo.Write(output);
    output.WriteByte(themeIndex);
    output.WriteFloat(distance);
    output.WriteFloat(endOfReplayTimestamp);
    output.WriteByte(characterIndex);
    output.WriteByte(static_cast<uint8_t>(COSTUME_PART_COUNT));
    for (uint8_t part : costumePartsIndex)
        output.WriteByte(part);
    output.WriteBool(usingSpecialBoard);
    // A special board replaces the part list: one index byte ends the header, where an ordinary
    // board has a count byte followed by its parts.
    if (usingSpecialBoard) {
        output.WriteByte(specialBoardsIndex);
        return;
    }
    output.WriteByte(static_cast<uint8_t>(BOARD_PART_COUNT));
    for (uint8_t part : boardPartsIndex)
        output.WriteByte(part);
}

void KorvanReplay::SaveFooter(ReplayWriter& output)
{
    output.WriteUInt32(MAGIC_NONCE);
}

bool KorvanReplay::LoadHeader(ReplayReader& bin, int& versionMajor, int& versionMinor)
{
    versionMajor = 0;
    versionMinor = 0;
    // Data that is not a replay is turned away here with both versions still 0 and lastError left
    // as it was.
    if (bin.ReadUInt32() != MAGIC_NONCE)
        return false;
    versionMajor = bin.ReadUInt16();
    versionMinor = bin.ReadUInt16();
    // The major version has to match exactly, while an older minor version is still read. A newer
    // minor version is refused, since its layout is not known here.
    if (versionMajor != VERSION_MAJOR) {
        lastError = Error::WrongVersion;
        return false;
    }
    if (versionMinor > VERSION_MINOR) {
        lastError = Error::NewerVersion;
        return false;
    }
    // Minor versions below 3 use the v1 field order. Version 3 uses v2 without a character byte,
    // and version 4 and up use v2 with it.
    if (!(versionMinor >= 3 ? LoadHeader_v2(bin, versionMinor) : LoadHeader_v1(bin)))
        return false;
    // A shared file must not drive an index past its table.
    if (!IndexesInRange())
        throw ReplayReader::Error("a replay header value outside what it indexes");
    return true;
}

bool KorvanReplay::ReadCourseRecord(ReplayReader& bin)
{
    worldBuilderInfo.Read(bin); // throws on a cut or malformed record
    // Tested as soon as the course is known, so a replay whose rules cannot be loaded stops here
    // with its own error instead of a general one.
    if (!worldBuilderInfo.VerifyRulesCanLoad()) {
        lastError = Error::RulesHashError;
        return false;
    }
    return true;
}

bool KorvanReplay::ReadCostumeAndBoard(ReplayReader& bin)
{
    // The part count has to equal the array's size, because the loop below reads exactly that many
    // bytes and any other count would shift the fields after it.
    if (bin.ReadByte() != COSTUME_PART_COUNT) {
        lastError = Error::Unknown;
        return false;
    }
    for (auto& part : costumePartsIndex)
        part = bin.ReadByte();
    usingSpecialBoard = bin.ReadBool();
    // This byte has two meanings: the board's index for a special board, otherwise the number of
    // board parts that follow.
    const uint8_t next = bin.ReadByte();
    if (usingSpecialBoard) {
        specialBoardsIndex = next;
        return true;
    }
    if (next != BOARD_PART_COUNT) {
        lastError = Error::Unknown;
        return false;
    }
    for (auto& part : boardPartsIndex)
        part = bin.ReadByte();
    return true;
}

bool KorvanReplay::IndexesInRange() const
{
    // What the rider set-up indexes with these values: the two characters,
    // the costumes (four part bits each), the deck, truck and graphic tables
    // and the special boards, as many as the player data keeps bits for.
    constexpr int costumeCount = static_cast<int>(GameData::COSTUME_BYTES) * 8 / GameData::PARTS_PER_COSTUME;
    constexpr std::array<int, BOARD_PART_COUNT> boardCounts = {static_cast<int>(GameData::DECK_BYTES) * 8,
                                                               static_cast<int>(GameData::TRUCK_BYTES) * 8,
                                                               static_cast<int>(GameData::GRAPHIC_BYTES) * 8};
    if (characterIndex >= GameData::CHARACTER_COUNT)
        return false;
    for (uint8_t part : costumePartsIndex)
        if (part >= costumeCount)
            return false;
    // With a special board the part bytes are not in the file, so boardPartsIndex may hold values
    // from before and is left unchecked.
    if (usingSpecialBoard)
        return specialBoardsIndex < static_cast<int>(GameData::SPECIAL_BOARD_BYTES) * 8;
    for (size_t i = 0; i < boardPartsIndex.size(); ++i)
        if (boardPartsIndex[i] >= boardCounts[i])
            return false;
    return true;
}

bool KorvanReplay::LoadHeader_v2(ReplayReader& bin, int versionMinor)
{
    bin.ReadUInt32(); // save time
    if (!ReadCourseRecord(bin))
        return false;
    themeIndex = bin.ReadByte();
    distance = bin.ReadFloat();
    endOfReplayTimestamp = bin.ReadFloat();
    // A file of minor version 3 has no such byte, and characterIndex keeps the value it had before
    // the load.
    if (versionMinor >= 4)
        characterIndex = bin.ReadByte();
    return ReadCostumeAndBoard(bin);
}

bool KorvanReplay::LoadHeader_v1(ReplayReader& bin)
{
    // Here the distance and both times come before the course record. There is no theme or
    // character byte, so those two fields keep their earlier values.
    distance = bin.ReadFloat();
    bin.ReadUInt32(); // save time
    endOfReplayTimestamp = bin.ReadFloat();
    if (!ReadCourseRecord(bin))
        return false;
    return ReadCostumeAndBoard(bin);
}

bool KorvanReplay::LoadFooter(ReplayReader& bin, int, int)
{
    // The footer repeats the header's number, so a mismatch shows that the end of the file is not
    // where it should be.
    return bin.ReadUInt32() == MAGIC_NONCE;
}

// ---- body ----

void KorvanReplay::WriteCrashEffectSystem(ReplayWriter& output) const
{
    // A replay without a track still writes an empty one, because the reader expects this block in
    // every file of minor version 2 or later.
    if (crashEffects)
        crashEffects->Write(output);
    else
        PickupRecordingSystem(nullptr).Write(output);
}

void KorvanReplay::ReadCrashEffectSystem(ReplayReader& bin)
{
    // A track made beforehand is filled in place, so a caller who wants the claims delivered
    // creates it with a callback before loading.
    if (!crashEffects)
        CreateCrashEffectRecordingSystem();
    crashEffects->Read(bin);
}

void KorvanReplay::SaveData(ReplayWriter& output)
{
    output.WriteByte(levelAxiomInt);
    // Checked before the narrowing cast, which would store 65536 frames as 0.
    if (frameCount < 0 || frameCount > MAX_FRAMES)
        throw ReplayWriter::Error("too many frames for a replay file");
    output.WriteUInt16(static_cast<uint16_t>(frameCount));
    ReplayFunctions::WriteInt16List(trafficSeeds, output);
    ReplayFunctions::WriteFloatList(toggleDetachedFromBoard, output);
    ReplayFunctions::WriteFloatList(toggleJumpInput, output);
    ReplayFunctions::WriteUInt16List(deathes, output);
    WriteTimeStamps(output);
    // The four streams in their fixed file order; one not made is written
    // empty, as a reader makes all four.
    if (ragdollRecorder)
        ragdollRecorder->Write(output);
    else
        RiderRecordingStream().Write(output);
    for (RigidBodyRecordingStream* body : {boardRecorder.get(), korvanRecorder.get()}) {
        if (body)
            body->Write(output);
        else
            RigidBodyRecordingStream().Write(output);
    }
    // The steering stream writes through callbacks that only CreateSteeringRecorder supplies; a
    // bare stream would write nothing, not even the zero count the reader needs. Saving can
    // therefore add a steering stream to the registered ones.
    if (!steeringRecorder)
        CreateSteeringRecorder(0);
    steeringRecorder->Write(output);
    WriteFxSystem(output);
    WritePickupSystem(output);
    WriteCrashEffectSystem(output);
}

bool KorvanReplay::LoadData(ReplayReader& bin, int, int versionMinor)
{
    // The body replaces whatever an earlier load of this replay left behind,
    // so reading a file twice (a retried download) does not double its events.
    trafficSeeds.clear();
    toggleDetachedFromBoard.clear();
    toggleJumpInput.clear();
    deathes.clear();
    // Clearing is needed even though Read replaces the items, because Read returns early on a
    // count of 0 and would leave the earlier events in place.
    if (fx) {
        fx->items.clear();
        fx->Reset();
    }
    for (auto* system : {pickups.get(), crashEffects.get()}) {
        if (system) {
            system->pickupsOnField.clear();
            system->pickupsClaimed.clear();
            system->Reset();
        }
    }
    // Older files have no axiom byte, and levelAxiomInt then keeps its value. A value read is
    // checked against the table's size, as it serves as an index.
    if (versionMinor >= 3) {
        levelAxiomInt = bin.ReadByte();
        if (levelAxiomInt >= LevelAxiom.size())
            throw ReplayReader::Error("unknown level axiom in replay data");
    }
    frameCount = bin.ReadUInt16();
    ReplayFunctions::ReadInt16List(bin, trafficSeeds);
    ReplayFunctions::ReadFloatList(bin, toggleDetachedFromBoard);
    ReplayFunctions::ReadFloatList(bin, toggleJumpInput);
    ReplayFunctions::ReadUInt16List(bin, deathes);
    // Checked here because playback casts these numbers straight to CrashType.
    for (int type : deathes)
        if (!KnownCrashType(type))
            throw ReplayReader::Error("an unknown crash type in replay data");
    // Playback compares the current time with each toggle in turn. A comparison with NaN is false,
    // so one such entry would hold the cursor and block every toggle after it.
    for (const auto* times : {&toggleDetachedFromBoard, &toggleJumpInput})
        for (float t : *times)
            if (!std::isfinite(t))
                throw ReplayReader::Error("a toggle time that is not a number in replay data");
    ReadTimeStamps(bin);

    // The streams of a read replay are made afresh, in registration order.
    recorderObjects.clear();
    // With the list emptied first, the loop below reads exactly the four new streams. They have no
    // targets yet, so SetRecorderTargets has to follow before playback can move anything.
    CreateRecorders();
    for (auto* recorder : recorderObjects)
        recorder->Read(bin);

    ReadFxSystem(bin);
    ReadPickupSystem(bin);
    CheckTrack(*pickups, POWERUP_COUNT, std::nullopt, "powerup track");
    // Files older than minor version 2 end before this block; an existing crash-effect track then
    // stays empty, as cleared above.
    if (versionMinor >= 2) {
        ReadCrashEffectSystem(bin);
        CheckTrack(*crashEffects, CRASH_EFFECT_TYPE_COUNT, CRASH_EFFECT_START_COUNT, "crash-effect track");
    }
    return true;
}

} // namespace korvan
