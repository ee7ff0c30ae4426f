#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <istream>
#include <optional>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "core/KeySetting.h"
#include "engine/scene/Task.h"

namespace korvan {

// The game's own file layer: the save file, the mission progress, the
// download caches and the baked-mesh caches go through it.
//
// One container format, encrypted or plain. An encrypted file is a 16-byte
// initialisation vector, freshly random for every write, followed by the
// content under AES-256-CBC with PKCS7 padding and the file key; a plain file
// is the content alone. Nothing else is added (no length, no checksum).
//
// Saves with a backup write a temporary copy, then move it into place and keep
// the previous file as the backup; loads fall back from the file to the
// temporary copy to the backup. Queued saves run on a writer thread, one
// write at a time per target, the latest queued content of a target winning;
// Flush() waits for them (the quit path calls it, and it runs once more when
// the process exits).
//
// Failures come back as false or nullopt (the last save error of a target is
// kept, see LastWriteError); nothing here throws or logs.
class Persist {
public:
    using Key = KeySetting::Key;
    // Writes the content to the stream; a throw (or a failed stream) fails the save.
    using SaveDataHandler = std::function<void(std::ostream& output)>;
    // Reads the content from the stream; true when it was accepted.
    using LoadDataHandler = std::function<bool(std::istream& input)>;

    static constexpr size_t IV_SIZE = 16;
    static constexpr size_t BLOCK_SIZE = 16;
    // Where a deployment may put its own file key (64 hexadecimal digits):
    // this environment variable, else this file in the app's data folder.
    static constexpr const char* KEY_ENVIRONMENT_VARIABLE = "KORVAN_FILE_KEY";
    static constexpr const char* KEY_FILE_NAME = "file.key";

    // The 32-byte file key, a new array per call. Any thread.
    static Key GetCryptoKey();
    // Replaces the file key for the rest of the process; files written under
    // another key read as unreadable.
    static void SetCryptoKey(const Key& key);
    // Back to the configured key (environment, key file, shipped default).
    static void ResetCryptoKey();

    // Writes one file with the handler's content. Like every whole-file
    // write here, the file is replaced only once the new content is on the
    // disk in full ("<name>.tmp" written, synced and renamed over it).
    static bool SaveDataToPath(const std::filesystem::path& filePath, const SaveDataHandler& saveData,
                               bool encrypted);
    // Writes tempPath, then moves it to filePath; an existing filePath
    // becomes backupPath (replacing an older backup). When the content cannot
    // be made or written, all three files stay as they were.
    static bool SaveDataWithBackupSync(const std::filesystem::path& filePath, const std::filesystem::path& tempPath,
                                       const std::filesystem::path& backupPath, const SaveDataHandler& saveData,
                                       bool encrypted);
    // Makes the content now, on the calling thread, and queues the file work
    // of SaveDataWithBackupSync on the writer thread. True when queued; the
    // outcome of the write itself is not reported.
    static bool SaveDataWithBackup(const std::filesystem::path& filePath, const std::filesystem::path& tempPath,
                                   const std::filesystem::path& backupPath, const SaveDataHandler& saveData,
                                   bool encrypted);
    static bool SaveDataWithBackup(const std::filesystem::path& filePath, const std::filesystem::path& tempPath,
                                   const std::filesystem::path& backupPath, std::vector<uint8_t> buffer,
                                   bool encrypted);
    // Waits until every queued save has reached the disk.
    static void Flush();

    // The encrypted container of the bytes, in memory.
    static std::optional<std::vector<uint8_t>> EncryptBytes(std::span<const uint8_t> buffer);
    // The content of an encrypted container; nullopt when it is too short,
    // damaged or under another key.
    static std::optional<std::vector<uint8_t>> DecryptBytes(std::span<const uint8_t> container);

    // Tries filePath, then tempPath, then backupPath with the same handler.
    // A good temporary copy is moved into place (the old file becoming the
    // backup); a good backup is read but not copied back.
    static bool LoadDataOrBackup(const std::filesystem::path& filePath, const std::filesystem::path& tempPath,
                                 const std::filesystem::path& backupPath, const LoadDataHandler& loadData,
                                 bool encrypted);
    // What a fallback load met: the copies that were there but refused, where
    // the refused file (not a temporary copy or the backup) was moved aside,
    // and the copy that loaded (empty when none did). The refused file is
    // moved aside ("<name>.bad") only when a later copy loaded, so that the
    // next save cannot keep it as the backup in place of the good copy.
    struct LoadReport {
        std::vector<std::filesystem::path> refused;
        std::vector<std::filesystem::path> setAside;
        std::filesystem::path loadedFrom;
    };
    static bool LoadDataOrBackup(const std::filesystem::path& filePath, const std::filesystem::path& tempPath,
                                 const std::filesystem::path& backupPath, const LoadDataHandler& loadData,
                                 bool encrypted, LoadReport* report);

    // Why the last save of the target (SaveDataWithBackup or its Sync form,
    // by filePath) did not reach the disk; "" when it did, or none was tried.
    // Something that is not a file in place of the temporary copy, the file
    // or the backup is moved aside ("<name>.bad") and the save goes on.
    static std::string LastWriteError(const std::filesystem::path& filePath);

    // One file through the handler; false when missing or refused.
    static bool LoadDataFromPath(const std::filesystem::path& filePath, const LoadDataHandler& loadData,
                                 bool encrypted);
    static bool LoadDataFromBytes(std::span<const uint8_t> data, const LoadDataHandler& loadData, bool encrypted);
    // A container read from the stream's position to its end.
    static bool LoadDataFromStream(std::istream& inStream, const LoadDataHandler& loadData, bool encrypted);

    static std::optional<std::vector<uint8_t>> ReadAllBytes(const std::filesystem::path& filePath, bool encrypted);
    static bool WriteAllBytes(const std::filesystem::path& filePath, std::span<const uint8_t> bytes, bool encrypted);
    // The content as UTF-8: a UTF-8 byte-order mark is dropped, a UTF-16 or
    // UTF-32 one selects that encoding, invalid sequences become U+FFFD.
    static std::optional<std::string> ReadAllText(const std::filesystem::path& filePath, bool encrypted);
    // The text as UTF-8 without a byte-order mark.
    static bool WriteAllText(const std::filesystem::path& filePath, std::string_view contents, bool encrypted);

    // A plain byte range: length 0, or one past the end, reads to the end of
    // the file. The bytes actually read (fewer when the file shrank under the
    // read); nullopt for a missing file or an offset beyond its end.
    static std::optional<std::vector<uint8_t>> ReadByteRange(const std::filesystem::path& filePath, int64_t offset,
                                                             int64_t length);

    // Background reads: the read runs on a worker thread and the callback on
    // the main thread, in a later frame, through a waiter of the global
    // object (Global::CreateWaiter); it always runs, with nullopt when the
    // file was missing or unreadable. The returned task ends once the
    // callback has run.
    using BytesCallback = std::function<void(std::optional<std::vector<uint8_t>>)>;
    using TextCallback = std::function<void(std::optional<std::string>)>;
    static engine::TaskHandle ReadAllBytesAsync(const std::filesystem::path& filePath, BytesCallback callback,
                                                bool encrypted);
    static engine::TaskHandle ReadAllTextAsync(const std::filesystem::path& filePath, TextCallback callback,
                                               bool encrypted);
    // ReadByteRange in the background.
    static engine::TaskHandle ReadByteRangeAsync(const std::filesystem::path& filePath, int64_t offset,
                                                 int64_t length, BytesCallback callback);
};

} // namespace korvan
