/*
 * Packs the player data into a checksummed cloud file and unpacks it again, and decides on each
 * fetch whether the cloud copy or the local save wins. Wire hooks the local saves, the sign-in
 * event and the file handler; these set static flags, and Update acts on them frame by frame.
 * OnCloudFile compares save times and leaves its verdict in fetchOutcome_, which Update reads once
 * the fetched file is listed. While a fetch is pending nothing is written, so a cloud copy is
 * compared before it can be replaced.
 */
#include "flow/PlayerCloudSave.h"

#include <filesystem>
#include <memory>

#include "core/BinaryReader.h"
#include "core/BinaryWriter.h"
#include "core/GameData.h"
#include "core/GameManager.h"
#include "core/Global.h"
#include "core/SessionTally.h"
#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "engine/scene/GameObject.h"
#include "online/GameServicesManager.h"
#include "online/ZindleCloudSave.h"

namespace korvan {

namespace {

constexpr uint8_t MAGIC[4] = {'K', 'V', 'C', 'S'};
constexpr uint8_t FORMAT = 1;
// Records longer than this are no player data record.
constexpr size_t MAX_RECORD = PlayerCloudSave::MAX_FILE_BYTES - PlayerCloudSave::HEADER_BYTES;

// Starts from the FNV offset basis, which is also the result for an empty record. The XOR comes
// before the multiply (the 1a order); swapping them would change the checksum and make stored
// files fail in Unpack.
uint64_t Fnv1a(std::span<const uint8_t> bytes)
{
    uint64_t h = 0xcbf29ce484222325ull;
    for (uint8_t b : bytes) {
        h ^= b;
        h *= 0x100000001b3ull;
    }
    return h;
}

// When the local save was last written: its file's time, or the earliest
// date for a save made new at this launch (any cloud copy beats it).
engine::UtcDateTime LocalSaveTime()
{
    if (GameData::IsNewSaveGame())
        return engine::Clock::MinValue();
    std::error_code ec;
    // The error_code overload reports a missing or unreadable file without throwing; such a save
    // counts as the earliest date, as a new one does.
    const auto written = std::filesystem::last_write_time(GameData::GetSaveGamePath() / "savegame.dat", ec);
    if (ec)
        return engine::Clock::MinValue();
    return std::chrono::time_point_cast<engine::Ticks>(std::chrono::file_clock::to_sys(written));
}

} // namespace

PlayerCloudSave* PlayerCloudSave::Wire()
{
    Global* global = Global::instance();
    if (!global || !GameData::IsLoaded())
        return nullptr;
    // A repeated call returns the component already on the global object, so the saved hook and
    // the sign-in listener are not added twice.
    if (auto* existing = global->gameObject()->GetComponent<PlayerCloudSave>())
        return existing;
    if (!ZindleCloudSave::Create())
        return nullptr;
    // wired_ is static and outlives the component, so the handler is registered once even if the
    // component is created again.
    if (!wired_) {
        if (!ZindleCloudSave::AddFileHandler(FILE_NAME, &PlayerCloudSave::OnCloudFile))
            return nullptr;
        wired_ = true;
    }
    localSavedAt_ = LocalSaveTime();
    // The earlier hook is moved into the new one and still runs first; assigning over it would cut
    // off whoever set it.
    auto previous = std::move(GameData::services.saved);
    GameData::services.saved = [previous = std::move(previous)] {
        if (previous)
            previous();
        localSavedAt_ = engine::Clock::UtcNow();
        dirty_ = true;
    };
    // After the cloud save's own listener, which starts the fetch.
    signInToken_ = GameServicesManager::SignedInEvent.Subscribe([](bool signedIn) {
        if (signedIn)
            fetchPending_ = true;
    });
    instance_ = global->gameObject()->AddComponent<PlayerCloudSave>();
    return instance_;
}

std::vector<uint8_t> PlayerCloudSave::Pack(const GameData& data, engine::UtcDateTime savedAt)
{
    return PackRecord(data.SaveData(), savedAt);
}

// The field order and widths must match Unpack and add up to HEADER_BYTES, 25. A 300-byte record
// gives a 325-byte file.
std::vector<uint8_t> PlayerCloudSave::PackRecord(std::span<const uint8_t> record, engine::UtcDateTime savedAt)
{
    BinaryWriter out;
    out.WriteBytes(MAGIC);
    out.WriteByte(FORMAT);
    out.WriteInt64(engine::Clock::ToFileTicks(savedAt));
    out.WriteUInt32(static_cast<uint32_t>(record.size()));
    out.WriteUInt64(Fnv1a(record));
    out.WriteBytes(record);
    return out.TakeBytes();
}

std::optional<PlayerCloudSave::Unpacked> PlayerCloudSave::Unpack(std::span<const uint8_t> file, std::string* why)
{
    auto refuse = [why](const char* reason) -> std::optional<Unpacked> {
        if (why)
            *why = reason;
        return std::nullopt;
    };
    if (file.size() > MAX_FILE_BYTES)
        return refuse("larger than a player data file can be");
    // The size test comes first: it guarantees that the magic comparison and all header reads
    // below stay inside the file.
    if (file.size() < HEADER_BYTES || !std::equal(std::begin(MAGIC), std::end(MAGIC), file.begin()))
        return refuse("not a player data file");
    BinaryReader in(file.subspan(sizeof MAGIC)); // the header is all there (checked above)
    if (in.ReadByte() != FORMAT)
        return refuse("a format this version does not read");
    const std::optional<engine::UtcDateTime> savedAt = engine::Clock::FromFileTicks(in.ReadInt64());
    if (!savedAt)
        return refuse("its save time is out of range");
    const uint32_t length = in.ReadUInt32();
    // The length must account for every byte after the header: a 325-byte file has to state 300.
    // This also keeps ReadBytes within the file.
    if (length > MAX_RECORD || length != file.size() - HEADER_BYTES)
        return refuse("cut short or overlong");
    const uint64_t checksum = in.ReadUInt64();
    const std::span<const uint8_t> record = in.ReadBytes(length);
    if (checksum != Fnv1a(record))
        return refuse("damaged (its checksum does not match)");
    return Unpacked{*savedAt, std::vector<uint8_t>(record.begin(), record.end())};
}

void PlayerCloudSave::OnCloudFile(const std::vector<std::vector<uint8_t>>& data)
{
    auto refuse = [](const std::string& why) {
        engine::Log::Warning("cloud save: the saved games' copy of the player data is refused (" + why +
                             "); the local save is kept");
        fetchOutcome_ = Outcome::Refused;
        SessionTally::Add("cloud-save.refused");
    };
    // A refusal changes neither the player data nor localSavedAt_; it only records the outcome,
    // which later makes Update write the local save back.
    if (data.size() != 1 || !GameData::IsLoaded()) {
        refuse("no single file");
        return;
    }
    std::string why;
    const std::optional<Unpacked> file = Unpack(data.front(), &why);
    if (!file) {
        refuse(why);
        return;
    }
    // The record is loaded into a separate object, so one that fails halfway leaves the live
    // player data untouched.
    auto candidate = std::make_unique<GameData>();
    if (!candidate->LoadData(std::span<const uint8_t>(file->record))) {
        refuse("not a player data record this version reads");
        return;
    }
    candidate->ClampIndices();
    // The storage keeps the copy with the longest played time; between it
    // and the local save the later save wins the same way.
    const bool same = *candidate == *GameData::current;
    // Equal content needs no action, and a tie in time goes to the local save: with a local save
    // at 10:00, a cloud copy of 10:00 is kept out and one of 10:01 is taken.
    if (same || file->savedAt <= localSavedAt_) {
        fetchOutcome_ = same ? Outcome::None : Outcome::KeptLocal;
        return;
    }
    engine::Log::Info("cloud save: the saved games' copy of the player data is newer than the local save; taken");
    // In place: whoever holds the player data keeps holding it.
    *GameData::current = *candidate;
    GameData::gameLoaded.Invoke();
    GameManager::RefreshCoins();
    GameManager::RefreshKeys();
    GameData::Save(); // the previous local file becomes the backup
    // Set after Save, because the saved hook stamps the current time; the data keeps the age of
    // the cloud copy it came from.
    localSavedAt_ = file->savedAt;
    fetchOutcome_ = Outcome::Taken;
    SessionTally::Add("cloud-save.taken");
}

// False leaves dirty_ set, so the save is not lost: Update tries again on a later frame.
bool PlayerCloudSave::WriteBack()
{
    if (!GameData::IsLoaded())
        return false;
    // Signed out, the storage is not the player's: the save waits.
    if (!GameServicesManager::UserSignedIn())
        return false;
    // After a fetch that kept the local save, the write settles the
    // difference; later ones are plain saves.
    const std::vector<uint8_t> file = Pack(*GameData::current, engine::Clock::UtcNow());
    if (!(resolving_ ? ZindleCloudSave::ResolveFile(FILE_NAME, file) : ZindleCloudSave::SaveFile(FILE_NAME, file)))
        return false;
    // Cleared only once the write was accepted; after a failure the next attempt still resolves
    // instead of saving plainly.
    resolving_ = false;
    lastWrite_ = engine::Time::UnscaledTimeAsDouble();
    dirty_ = false;
    SessionTally::Add("cloud-save.written");
    return true;
}

void PlayerCloudSave::Update()
{
    // The file's entry in gpgsFiles marks the fetch as finished. Until it appears, fetchPending_
    // stays set and holds back all writes.
    if (fetchPending_ && ZindleCloudSave::gpgsFiles && ZindleCloudSave::gpgsFiles->count(FILE_NAME)) {
        fetchPending_ = false;
        lastOutcome_ = fetchOutcome_;
        fetchOutcome_ = Outcome::None;
        SessionTally::Add("cloud-save.fetched");
        // The cloud copy is brought up to date unless it is the save now.
        resolving_ = lastOutcome_ == Outcome::KeptLocal || lastOutcome_ == Outcome::Refused;
        // Taking the cloud copy saved it locally and so raised dirty_; clearing it here avoids
        // uploading what was just downloaded. With outcome None, dirty_ is left alone unless the
        // stored played time is zero.
        if (lastOutcome_ == Outcome::Taken)
            dirty_ = false;
        else if (resolving_)
            dirty_ = true;
        else if (ZindleCloudSave::gpgsFiles->at(FILE_NAME).playedSeconds <= 0.0)
            dirty_ = true; // nothing stored yet
    }
    if (!dirty_ || fetchPending_)
        return;
    // lastWrite_ is empty before the first write, which therefore goes at once. After a write at
    // 100 s, a save at 130 s waits until 160 s; further saves in between only set dirty_ again,
    // and the write packs the data as it is then.
    if (lastWrite_ && engine::Time::UnscaledTimeAsDouble() - *lastWrite_ < MIN_WRITE_INTERVAL)
        return;
    WriteBack();
}

void PlayerCloudSave::FlushPending()
{
    // The interval is skipped here but the pending fetch is not: writing now could replace a cloud
    // copy that has not been compared yet.
    if (dirty_ && !fetchPending_)
        WriteBack();
}

void PlayerCloudSave::OnDestroy()
{
    // Last chance for a waiting save, as no further Update will run on this component.
    FlushPending();
    if (instance_ == this)
        instance_ = nullptr;
}

void PlayerCloudSave::ResetForTesting()
{
    // The token is dropped after unsubscribing, so a second reset does nothing here. localSavedAt_
    // is left as it is because Wire sets it afresh.
    if (signInToken_) {
        GameServicesManager::SignedInEvent.Unsubscribe(signInToken_);
        signInToken_ = 0;
    }
    instance_ = nullptr;
    wired_ = false;
    dirty_ = false;
    fetchPending_ = false;
    lastOutcome_ = fetchOutcome_ = Outcome::None;
    lastWrite_.reset();
    resolving_ = false;
}

} // namespace korvan
