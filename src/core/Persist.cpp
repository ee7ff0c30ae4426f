/*
 * Saves and loads whole files, either plain or as AES-256-CBC containers that start with their
 * initialisation vector. A save handler first fills a memory stream; the bytes then replace the
 * target directly, or go through a temporary copy that is rotated into place while the previous
 * file becomes the backup. Rotated saves run on the caller's thread or on one writer thread that
 * keeps only the newest queued content per target. The fallback load tries file, temporary copy
 * and backup in that order, under the same per-target lock as the rotated saves. File and cipher
 * failures are reported as false or an empty optional.
 */
#include "core/Persist.h"

#include "core/Utf8.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <limits>
#include <memory>
#include <mutex>
#include <sstream>
#include <thread>
#include <unordered_map>

#include "core/Global.h"
#include "engine/base/ThreadPool.h"
#include "engine/io/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/rand.h>

namespace korvan {

namespace fs = std::filesystem;

namespace {

// The shipped file key, kept as two halves whose exclusive-or is the key.
constexpr KeySetting::Key MASKED_KEY = {
    0xA9, 0x5E, 0x55, 0x2A, 0xE0, 0xB7, 0x63, 0x63, 0x2B, 0x92, 0x7C, 0xC6, 0xF9, 0xAF, 0x18, 0x62,
    0x22, 0x36, 0xC0, 0x37, 0x5A, 0xAE, 0x23, 0xC9, 0x04, 0xBD, 0x98, 0x8D, 0x54, 0xA7, 0x2A, 0xD9,
};
constexpr KeySetting::Key KEY_MASK = {
    0xF6, 0x69, 0x35, 0xE4, 0x97, 0x38, 0x34, 0xD4, 0x29, 0xC0, 0x26, 0x2B, 0xDA, 0xB9, 0x4B, 0x56,
    0x90, 0x84, 0x1D, 0xC1, 0x0A, 0x28, 0x14, 0xC6, 0xAD, 0x11, 0x57, 0x41, 0x92, 0x87, 0x17, 0xE6,
};

// State shared with the writer thread. Never destroyed, so that the writer
// can still use it while the process runs its static destructors.
struct Shared {
    KeySetting key{Persist::KEY_ENVIRONMENT_VARIABLE, Persist::KEY_FILE_NAME, MASKED_KEY, KEY_MASK};

    // Guards the map only and is held just for the lookup. The slow file work runs under the
    // target's own mutex, so different targets do not wait for each other.
    std::mutex locksMutex;
    // Recursive because LoadDataOrBackup runs the caller's handler while holding the lock: a
    // handler that saves the same target synchronously locks it again on the same thread, which a
    // plain mutex does not allow.
    std::unordered_map<std::string, std::shared_ptr<std::recursive_mutex>> targetLocks;

    // The outcome of the last write of each target: "" when it reached the disk.
    std::mutex errorsMutex;
    std::unordered_map<std::string, std::string> writeErrors;
};

Shared& State()
{
    static Shared* shared = new Shared();
    return *shared;
}

// Different spellings of one path must give one key, or they would get separate locks and queue
// entries: "a/../save" and "save" both become the same absolute path. The clean-up is purely
// textual, so a symbolic link and its target count as two files.
std::string TargetKey(const fs::path& filePath)
{
    std::error_code ec;
    fs::path absolute = fs::absolute(filePath, ec);
    return (ec ? filePath : absolute).lexically_normal().string();
}

// One lock per target file: the saves and the fallback load of a target never
// work on its three files at the same time.
std::shared_ptr<std::recursive_mutex> TargetLock(const fs::path& filePath)
{
    Shared& state = State();
    std::lock_guard lock(state.locksMutex);
    auto& slot = state.targetLocks[TargetKey(filePath)];
    if (!slot)
        slot = std::make_shared<std::recursive_mutex>();
    return slot;
}

// Frees the context on every way out of a cipher function. The allocation can fail, so ctx is
// tested for null before its first use.
struct CipherContext {
    EVP_CIPHER_CTX* ctx = EVP_CIPHER_CTX_new();
    ~CipherContext() { EVP_CIPHER_CTX_free(ctx); }
};

// Holds a copy of the current key for one scope and wipes it at the end, early returns included.
// OPENSSL_cleanse is used because a plain memset just before the memory dies may be optimised
// away.
struct CleansedKey {
    Persist::Key key = Persist::GetCryptoKey();
    ~CleansedKey() { OPENSSL_cleanse(key.data(), key.size()); }
};

// The EVP update calls take an int length, so larger content is fed in pieces of 1 GiB. That is a
// whole number of cipher blocks and leaves room in an int for the output count.
constexpr size_t CIPHER_CHUNK = size_t{1} << 30;

// Builds the vector followed by the ciphertext. The default padding adds 1 to 16 bytes, so one
// extra block of room is enough: 20 bytes of content become 32 of ciphertext, 16 bytes also become
// 32, and empty content becomes one block of padding.
std::optional<std::vector<uint8_t>> Encrypt(std::span<const uint8_t> content)
{
    std::vector<uint8_t> out(Persist::IV_SIZE + content.size() + Persist::BLOCK_SIZE);
    // A fresh random vector per call makes equal contents encrypt differently. It is written
    // straight to the front of the output, where Decrypt reads it back.
    if (RAND_bytes(out.data(), static_cast<int>(Persist::IV_SIZE)) != 1)
        return std::nullopt;
    CipherContext cipher;
    CleansedKey key;
    if (!cipher.ctx || EVP_EncryptInit_ex(cipher.ctx, EVP_aes_256_cbc(), nullptr, key.key.data(), out.data()) != 1)
        return std::nullopt;
    size_t written = Persist::IV_SIZE;
    for (size_t pos = 0; pos < content.size(); pos += CIPHER_CHUNK) {
        int chunk = static_cast<int>(std::min(CIPHER_CHUNK, content.size() - pos));
        int n = 0;
        if (EVP_EncryptUpdate(cipher.ctx, out.data() + written, &n, content.data() + pos, chunk) != 1)
            return std::nullopt;
        written += static_cast<size_t>(n);
    }
    int n = 0;
    if (EVP_EncryptFinal_ex(cipher.ctx, out.data() + written, &n) != 1)
        return std::nullopt;
    // The buffer was sized for the largest padding; the surplus is cut so that the length stays a
    // multiple of the block size, which Decrypt insists on.
    out.resize(written + static_cast<size_t>(n));
    return out;
}

template <class Out>
std::optional<Out> Decrypt(std::span<const uint8_t> container)
{
    // Padding makes even empty content fill one block, so anything shorter than vector plus block,
    // or not made of whole blocks, cannot come from Encrypt. With 16-byte vector and blocks, 48
    // bytes pass while 16 and 40 are turned down.
    if (container.size() < Persist::IV_SIZE + Persist::BLOCK_SIZE ||
        (container.size() - Persist::IV_SIZE) % Persist::BLOCK_SIZE != 0)
        return std::nullopt;
    std::span<const uint8_t> body = container.subspan(Persist::IV_SIZE);
    // The spare block is needed because a decrypting update may write up to one block more than it
    // was given. Out is a string or a byte vector, which lets the callers take the result without
    // another copy.
    Out out(body.size() + Persist::BLOCK_SIZE, typename Out::value_type{});
    auto* dst = reinterpret_cast<unsigned char*>(out.data());
    CipherContext cipher;
    CleansedKey key;
    if (!cipher.ctx ||
        EVP_DecryptInit_ex(cipher.ctx, EVP_aes_256_cbc(), nullptr, key.key.data(), container.data()) != 1)
        return std::nullopt;
    size_t written = 0;
    for (size_t pos = 0; pos < body.size(); pos += CIPHER_CHUNK) {
        int chunk = static_cast<int>(std::min(CIPHER_CHUNK, body.size() - pos));
        int n = 0;
        if (EVP_DecryptUpdate(cipher.ctx, dst + written, &n, body.data() + pos, chunk) != 1)
            return std::nullopt;
        written += static_cast<size_t>(n);
    }
    int n = 0;
    if (EVP_DecryptFinal_ex(cipher.ctx, dst + written, &n) != 1) {
        // The final step fails when the padding does not check out, as with a wrong key or a cut
        // file. By then the buffer may hold decrypted content, so it is wiped before it is freed.
        OPENSSL_cleanse(out.data(), out.size());
        return std::nullopt;
    }
    out.resize(written + static_cast<size_t>(n));
    return out;
}

std::span<const uint8_t> AsBytes(std::string_view s)
{
    return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Raw file access. Files are private to the app (mode 0600 when created).
bool WriteFileBytes(const fs::path& path, std::span<const uint8_t> data, std::string* error)
{
    return engine::AtomicFile::WriteAndSync(path, data, error);
}

// Reads to the end of the file. An empty file gives an empty string; only a failed open or read
// gives nothing.
std::optional<std::string> ReadFileBytes(const fs::path& path)
{
    int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::string out;
    struct stat st {};
    // The size is a hint for the reservation. The loop below decides how much is read, so a file
    // that changes length meanwhile is still read to its end.
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0)
        out.reserve(static_cast<size_t>(st.st_size));
    char chunk[64 * 1024];
    bool ok = true;
    for (;;) {
        ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0 && errno == EINTR)
            continue;
        // Opening a folder read-only succeeds and the failure shows up here, at the first read.
        // What was read before an error is dropped rather than passed on as a short file.
        if (n < 0) {
            ok = false;
            break;
        }
        if (n == 0)
            break;
        out.append(chunk, static_cast<size_t>(n));
    }
    ::close(fd);
    if (!ok)
        return std::nullopt;
    return out;
}

void SyncFolderOf(const fs::path& path)
{
    engine::AtomicFile::SyncFolderOf(path);
}

bool FileExists(const fs::path& path)
{
    // With the error code given, a path that cannot be examined counts as missing instead of
    // throwing.
    std::error_code ec;
    return fs::exists(path, ec);
}

// Moves tempPath into place. An existing filePath becomes backupPath first
// (replacing an older backup). Errors are reported as false and leave the
// files as far as the steps got; at every point the newest good content is
// in filePath or tempPath, which is where a load looks first.
//
// Something that is not a file (a folder, a device) where the file or the
// backup belongs is moved aside ("<name>.bad") first, so it cannot stop
// every later save.
bool Rotate(const fs::path& filePath, const fs::path& tempPath, const fs::path& backupPath,
            std::string* error = nullptr)
{
    auto fail = [error](const std::string& why) {
        if (error)
            *error = why;
        return false;
    };
    for (const fs::path* p : {&filePath, &backupPath})
        if (!engine::AtomicFile::IsFileOrMissing(*p) && !engine::AtomicFile::SetAside(*p))
            return fail("cannot move aside what stands at " + p->string());
    std::error_code ec;
    // On a first save, or after the file was set aside, there is nothing to keep, and an existing
    // backup stays as it is.
    if (FileExists(filePath)) {
        // With version 2 in the file, 1 in the backup and 3 in the temporary copy, this step gives
        // backup 2 and the next one file 3. Between the two renames no file stands at filePath,
        // which is why loads also try the temporary copy.
        fs::rename(filePath, backupPath, ec);
        if (ec)
            return fail("cannot keep " + filePath.string() + " as " + backupPath.string() + ": " + ec.message());
    }
    fs::rename(tempPath, filePath, ec);
    if (ec)
        return fail("cannot move " + tempPath.string() + " to " + filePath.string() + ": " + ec.message());
    // The renames change the folder, not the file contents, so the folder is synced as well.
    SyncFolderOf(filePath);
    return true;
}

void RecordWrite(const fs::path& filePath, const std::string& error)
{
    Shared& state = State();
    std::lock_guard lock(state.errorsMutex);
    // Success is recorded as an empty string, which also clears the failure of an earlier write.
    state.writeErrors[TargetKey(filePath)] = error;
}

// Runs the handler to its end in memory before a file is touched. A handler that throws, or leaves
// the stream in a failed state, therefore costs nothing that is already on disk.
std::optional<std::string> MakeContent(const Persist::SaveDataHandler& saveData)
{
    if (!saveData)
        return std::nullopt;
    try {
        std::ostringstream out(std::ios::out | std::ios::binary);
        saveData(out);
        if (!out)
            return std::nullopt;
        return std::move(out).str();
    } catch (...) {
        return std::nullopt;
    }
}

// The temporary copy of a save: written in full and synced.
bool WriteContent(const fs::path& path, std::span<const uint8_t> content, bool encrypted, std::string* error)
{
    try {
        if (!encrypted)
            return WriteFileBytes(path, content, error);
        auto container = Encrypt(content);
        if (!container) {
            if (error)
                *error = "cannot encrypt the content";
            return false;
        }
        return WriteFileBytes(path, *container, error);
    } catch (...) {
        if (error)
            *error = "out of memory";
        return false;
    }
}

// Whole-file writes replace the file only once the new content is on the
// disk in full (written to "<name>.tmp", synced, renamed over it).
bool WriteReplacing(const fs::path& path, std::span<const uint8_t> content, bool encrypted)
{
    try {
        if (!encrypted)
            return engine::AtomicFile::Write(path, content);
        auto container = Encrypt(content);
        return container && engine::AtomicFile::Write(path, *container);
    } catch (...) {
        return false;
    }
}

// Does the whole save under the target's lock and records the outcome. Rotate runs only after the
// temporary copy is complete and synced, so a failed write leaves the file and its backup alone.
bool WriteWithBackup(const fs::path& filePath, const fs::path& tempPath, const fs::path& backupPath,
                     std::span<const uint8_t> content, bool encrypted)
{
    std::string error;
    bool ok = false;
    try {
        auto lock = TargetLock(filePath);
        std::lock_guard guard(*lock);
        // A folder or device in place of the temporary copy is moved aside.
        if (!engine::AtomicFile::IsFileOrMissing(tempPath) && !engine::AtomicFile::SetAside(tempPath))
            error = "cannot move aside what stands at " + tempPath.string();
        else if (WriteContent(tempPath, content, encrypted, &error))
            ok = Rotate(filePath, tempPath, backupPath, &error);
    } catch (...) {
        error = "out of memory";
    }
    // Gives LastWriteError something to report when the failing step left no text; an empty entry
    // would read as success.
    if (!ok && error.empty())
        error = "cannot write " + filePath.string();
    RecordWrite(filePath, ok ? std::string() : error);
    return ok;
}

// The content of a container: decrypted, or as it stands.
std::optional<std::string> OpenContainer(std::string data, bool encrypted)
{
    if (!encrypted)
        return data;
    auto content = Decrypt<std::string>(AsBytes(data));
    OPENSSL_cleanse(data.data(), data.size());
    return content;
}

// A handler that throws counts as one that refused the content, so the fallback load goes on to
// the next copy.
bool HandOver(std::string content, const Persist::LoadDataHandler& loadData)
{
    if (!loadData)
        return false;
    try {
        std::istringstream in(std::move(content), std::ios::in | std::ios::binary);
        return loadData(in);
    } catch (...) {
        return false;
    }
}

// --- Text decoding -------------------------------------------------------

constexpr uint32_t REPLACEMENT = 0xFFFD;

// Joins surrogate pairs and writes UTF-8. The units D83D DE00 give 0x10000 + (0x3D << 10) + 0x200
// = 0x1F600.
std::string DecodeUtf16(std::string_view in, bool bigEndian)
{
    std::string out;
    out.reserve(in.size());
    auto unit = [&](size_t at) {
        auto a = static_cast<uint8_t>(in[at]), b = static_cast<uint8_t>(in[at + 1]);
        return static_cast<uint32_t>(bigEndian ? (a << 8 | b) : (b << 8 | a));
    };
    size_t i = 0;
    while (i + 1 < in.size()) {
        uint32_t u = unit(i);
        i += 2;
        if (u >= 0xD800 && u <= 0xDBFF && i + 1 < in.size()) {
            uint32_t v = unit(i);
            if (v >= 0xDC00 && v <= 0xDFFF) {
                i += 2;
                Utf8::Append(out, 0x10000 + ((u - 0xD800) << 10) + (v - 0xDC00));
                continue;
            }
        }
        // A surrogate without its partner becomes one replacement character. The unit after it has
        // not been consumed, so it is decoded on its own in the next round.
        Utf8::Append(out, (u >= 0xD800 && u <= 0xDFFF) ? REPLACEMENT : u);
    }
    // An odd last byte is half a unit and shows as one replacement character instead of vanishing.
    if (i < in.size())
        Utf8::Append(out, REPLACEMENT);
    return out;
}

std::string DecodeUtf32(std::string_view in, bool bigEndian)
{
    std::string out;
    out.reserve(in.size());
    size_t i = 0;
    for (; i + 3 < in.size(); i += 4) {
        uint32_t b[4];
        // Going through uint8_t first keeps bytes of 0x80 and above from being sign-extended where
        // char is signed, which would spoil the other bytes when they are combined.
        for (int k = 0; k < 4; ++k)
            b[k] = static_cast<uint8_t>(in[i + static_cast<size_t>(k)]);
        uint32_t cp = bigEndian ? (b[0] << 24 | b[1] << 16 | b[2] << 8 | b[3])
                                : (b[3] << 24 | b[2] << 16 | b[1] << 8 | b[0]);
        Utf8::Append(out, (cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) ? REPLACEMENT : cp);
    }
    if (i < in.size())
        Utf8::Append(out, REPLACEMENT);
    return out;
}

// Picks the decoder by the byte order mark and drops the mark; without one the bytes are taken as
// UTF-8. The four-byte marks have to be tested first: FF FE 00 00 also starts with the UTF-16 mark
// FF FE and would otherwise be read as UTF-16 text beginning with a null character.
std::string DecodeText(std::string_view bytes)
{
    auto at = [&](size_t i) { return static_cast<uint8_t>(bytes[i]); };
    if (bytes.size() >= 4 && at(0) == 0x00 && at(1) == 0x00 && at(2) == 0xFE && at(3) == 0xFF)
        return DecodeUtf32(bytes.substr(4), true);
    if (bytes.size() >= 4 && at(0) == 0xFF && at(1) == 0xFE && at(2) == 0x00 && at(3) == 0x00)
        return DecodeUtf32(bytes.substr(4), false);
    if (bytes.size() >= 2 && at(0) == 0xFE && at(1) == 0xFF)
        return DecodeUtf16(bytes.substr(2), true);
    if (bytes.size() >= 2 && at(0) == 0xFF && at(1) == 0xFE)
        return DecodeUtf16(bytes.substr(2), false);
    if (bytes.size() >= 3 && at(0) == 0xEF && at(1) == 0xBB && at(2) == 0xBF)
        bytes.remove_prefix(3);
    return Utf8::Sanitise(bytes);
}

// --- Queued saves ----------------------------------------------------------

struct SaveJob {
    fs::path filePath;
    fs::path tempPath;
    fs::path backupPath;
    // Owned by the job and still unencrypted: the encryption happens when the job runs, with the
    // key in force at that moment.
    std::vector<uint8_t> content;
    bool encrypted = false;
};

void RunJob(const SaveJob& job)
{
    // The result is dropped because no caller waits for it; a failed queued save can be seen
    // through LastWriteError.
    WriteWithBackup(job.filePath, job.tempPath, job.backupPath, job.content, job.encrypted);
}

// The writer thread behind SaveDataWithBackup. Targets are written in the
// order they were first queued; a target queued again before its write
// started keeps its place and takes the newer content. When the process exits
// (its static objects are destroyed) the writer finishes everything still
// queued; saves queued after that are written at once on the calling thread.
class SaveWriter {
public:
    static SaveWriter& Instance()
    {
        // The writer itself is never destroyed, so late callers still find it;
        // the drain runs among the static destructors, before OpenSSL's own
        // clean-up (which the writer's constructor sets up first).
        static SaveWriter* writer = new SaveWriter();
        // Must come after the writer is built. Exit-time clean-up runs in reverse order of
        // registration, so a Drain registered after the OpenSSL set-up in the constructor is
        // destroyed before OpenSSL shuts down.
        static Drain drain{writer};
        return *writer;
    }

    SaveWriter()
    {
        // (Options must be given: with none the call returns before it sets
        // anything up.)
        OPENSSL_init_crypto(OPENSSL_INIT_ADD_ALL_CIPHERS, nullptr);
        // The key is resolved now, on the caller's thread, rather than by the
        // writer while the process may already be tearing down.
        CleansedKey resolved;
    }

    // Returns once the queue has been written out, because Run leaves its loop only when nothing
    // is queued. The flag is set under the mutex so that the worker cannot miss it between testing
    // its condition and going to sleep.
    void Stop()
    {
        {
            std::lock_guard lock(mutex_);
            stopping_ = true;
        }
        work_.notify_all();
        if (worker_.joinable())
            worker_.join();
    }

    SaveWriter(const SaveWriter&) = delete;
    SaveWriter& operator=(const SaveWriter&) = delete;

    // True means that the job was accepted, not that it reached the disk. This holds for the
    // direct write during shutdown as well, whose outcome goes to LastWriteError.
    bool Enqueue(SaveJob job)
    {
        std::unique_lock lock(mutex_);
        if (stopping_) {
            // The process is ending; nothing will pick the job up later.
            lock.unlock();
            RunJob(job);
            return true;
        }
        // The thread is started by the first queued save. If that fails nothing has been queued
        // yet, and a later save tries again.
        if (!worker_.joinable()) {
            try {
                worker_ = std::thread([this] { Run(); });
            } catch (...) {
                return false;
            }
        }
        std::string key = TargetKey(job.filePath);
        auto it = pending_.find(key);
        if (it != pending_.end()) {
            // Saves of A, B and then A again, made before the writer gets to them, lead to two
            // writes: A with its second content, then B.
            it->second = std::move(job);
        } else {
            // Each key in order_ has exactly one job in pending_. Both are changed together under
            // the mutex, and Run relies on this when it extracts the job for the key it has
            // popped.
            order_.push_back(key);
            pending_.emplace(std::move(key), std::move(job));
        }
        lock.unlock();
        work_.notify_one();
        return true;
    }

    // Forgets a queued save of the target that has not started: a save
    // written directly is newer than it.
    void DropPending(const fs::path& filePath)
    {
        std::lock_guard lock(mutex_);
        std::string key = TargetKey(filePath);
        if (pending_.erase(key) > 0)
            order_.erase(std::find(order_.begin(), order_.end(), key));
        // Removing the last queued job can complete the condition Flush waits for, and the idle
        // worker would not announce it.
        if (order_.empty() && !busy_)
            idle_.notify_all();
    }

    // Waits until nothing is queued and no job is running; it says nothing about whether the
    // writes succeeded. It must not be called from a LoadDataOrBackup handler: the handler's
    // thread holds the target lock, and a queued save of that target could never finish.
    void Flush()
    {
        std::unique_lock lock(mutex_);
        idle_.wait(lock, [this] { return order_.empty() && !busy_; });
    }

private:
    struct Drain {
        SaveWriter* writer;
        ~Drain() { writer->Stop(); }
    };

    void Run()
    {
        std::unique_lock lock(mutex_);
        for (;;) {
            work_.wait(lock, [this] { return stopping_ || !order_.empty(); });
            // The queue is looked at before the stop flag, so jobs still waiting at shutdown are
            // written before the thread ends.
            if (order_.empty()) {
                if (stopping_)
                    return;
                continue;
            }
            std::string key = std::move(order_.front());
            order_.pop_front();
            // Once extracted, the job can no longer be replaced or dropped. A save of the same
            // target queued from now on gets a new entry at the back.
            auto node = pending_.extract(key);
            // Tells Flush that a job which has left the queue is still being written. The mutex is
            // released for the write itself, so callers can queue saves while the disk is busy.
            busy_ = true;
            lock.unlock();
            RunJob(node.mapped());
            lock.lock();
            busy_ = false;
            if (order_.empty())
                idle_.notify_all();
        }
    }

    std::mutex mutex_;
    std::condition_variable work_;
    std::condition_variable idle_;
    std::deque<std::string> order_;
    std::unordered_map<std::string, SaveJob> pending_;
    bool busy_ = false;
    bool stopping_ = false;
    std::thread worker_;
};

// Runs `read` on a worker thread and hands its result to `callback` on the
// main thread through a waiter of the global object.
template <class T, class Read, class Callback>
engine::TaskHandle ReadInBackground(Read read, Callback callback)
{
    // Shared by the pool task, which fills it, and the callback, which empties it. The waiter is
    // released only after the result is stored, so the callback does not see a half-written value.
    auto result = std::make_shared<std::optional<T>>();
    engine::TaskHandle task;
    Global::Waiter waiter = Global::CreateWaiter(
        [result, callback = std::move(callback)] {
            if (callback)
                callback(std::move(*result));
        },
        &task);
    try {
        engine::ThreadPool::Run([result, waiter, read = std::move(read)] {
            try {
                *result = read();
            } catch (...) {
                // A read that throws looks to the callback like one that failed: it gets an empty
                // optional.
                result->reset();
            }
            Global::ReleaseWaiter(waiter);
        });
    } catch (...) {
        Global::ReleaseWaiter(waiter); // could not queue: call back with nothing
    }
    return task;
}

} // namespace

Persist::Key Persist::GetCryptoKey()
{
    return State().key.Get();
}

// Applies to every encryption and decryption from here on, including queued saves that have not
// been encrypted yet. Files already written are not converted, so reading them needs the key they
// were written with.
void Persist::SetCryptoKey(const Key& key)
{
    State().key.Set(key);
}

void Persist::ResetCryptoKey()
{
    State().key.Reset();
}

// Replaces the file without keeping a backup. It goes past the writer queue and the target lock,
// and its outcome is not recorded for LastWriteError.
bool Persist::SaveDataToPath(const fs::path& filePath, const SaveDataHandler& saveData, bool encrypted)
{
    auto content = MakeContent(saveData);
    return content && WriteReplacing(filePath, AsBytes(*content), encrypted);
}

bool Persist::SaveDataWithBackupSync(const fs::path& filePath, const fs::path& tempPath, const fs::path& backupPath,
                                     const SaveDataHandler& saveData, bool encrypted)
{
    // The content is made before the queued save is dropped, so a failing handler leaves that
    // older save to be written.
    auto content = MakeContent(saveData);
    if (!content)
        return false;
    try {
        SaveWriter::Instance().DropPending(filePath);
    } catch (...) {
    }
    return WriteWithBackup(filePath, tempPath, backupPath, AsBytes(*content), encrypted);
}

// The handler runs now, on the calling thread, so the queued bytes are a snapshot and later
// changes to the caller's data do not reach them.
bool Persist::SaveDataWithBackup(const fs::path& filePath, const fs::path& tempPath, const fs::path& backupPath,
                                 const SaveDataHandler& saveData, bool encrypted)
{
    auto content = MakeContent(saveData);
    if (!content)
        return false;
    auto bytes = AsBytes(*content);
    return SaveDataWithBackup(filePath, tempPath, backupPath, std::vector<uint8_t>(bytes.begin(), bytes.end()),
                              encrypted);
}

bool Persist::SaveDataWithBackup(const fs::path& filePath, const fs::path& tempPath, const fs::path& backupPath,
                                 std::vector<uint8_t> buffer, bool encrypted)
{
    try {
        return SaveWriter::Instance().Enqueue(SaveJob{filePath, tempPath, backupPath, std::move(buffer), encrypted});
    } catch (...) {
        return false;
    }
}

void Persist::Flush()
{
    SaveWriter::Instance().Flush();
}

std::optional<std::vector<uint8_t>> Persist::EncryptBytes(std::span<const uint8_t> buffer)
{
    try {
        return Encrypt(buffer);
    } catch (...) {
        return std::nullopt;
    }
}

std::optional<std::vector<uint8_t>> Persist::DecryptBytes(std::span<const uint8_t> container)
{
    try {
        return Decrypt<std::vector<uint8_t>>(container);
    } catch (...) {
        return std::nullopt;
    }
}

bool Persist::LoadDataOrBackup(const fs::path& filePath, const fs::path& tempPath, const fs::path& backupPath,
                               const LoadDataHandler& loadData, bool encrypted)
{
    return LoadDataOrBackup(filePath, tempPath, backupPath, loadData, encrypted, nullptr);
}

// Offers the handler up to three copies, so a handler that refuses one halfway must be able to
// start afresh with the next. It reads what is on disk: a save still in the queue is not seen
// unless Flush is called first.
bool Persist::LoadDataOrBackup(const fs::path& filePath, const fs::path& tempPath, const fs::path& backupPath,
                               const LoadDataHandler& loadData, bool encrypted, LoadReport* report)
{
    try {
        auto lock = TargetLock(filePath);
        std::lock_guard guard(*lock);
        if (report)
            *report = LoadReport{};
        if (LoadDataFromPath(filePath, loadData, encrypted)) {
            if (report)
                report->loadedFrom = filePath;
            return true;
        }
        // Tells a file that exists but was turned down from one that is simply missing, as after a
        // save interrupted between its two renames. Only the former is reported and moved aside.
        const bool fileRefused = FileExists(filePath);
        if (fileRefused && report)
            report->refused.push_back(filePath);
        // A refused file is moved aside once a later copy has loaded: left in
        // place, the next save would keep it as the backup in place of the
        // good copy.
        auto setAsideRefusedFile = [&] {
            fs::path movedTo;
            if (fileRefused && engine::AtomicFile::SetAside(filePath, &movedTo) && report)
                report->setAside.push_back(movedTo);
        };
        if (LoadDataFromPath(tempPath, loadData, encrypted)) {
            // Has to happen before Rotate, which would otherwise rename the refused file over the
            // backup.
            setAsideRefusedFile();
            // The content is loaded; when the promotion fails the temporary
            // copy stays where the next load finds it again.
            Rotate(filePath, tempPath, backupPath);
            if (report)
                report->loadedFrom = tempPath;
            return true;
        }
        // A refused temporary copy is what a save cut short leaves; the next
        // save overwrites it.
        if (report && FileExists(tempPath))
            report->refused.push_back(tempPath);
        if (LoadDataFromPath(backupPath, loadData, encrypted)) {
            // The backup is not promoted. With the refused file out of the way, the next save
            // fills filePath and leaves the backup alone; the save after that replaces it.
            setAsideRefusedFile();
            if (report)
                report->loadedFrom = backupPath;
            return true;
        }
        if (report && FileExists(backupPath))
            report->refused.push_back(backupPath);
        return false;
    } catch (...) {
        return false;
    }
}

// An empty string means that the last finished write succeeded or that none was recorded. While a
// save is queued this is still the outcome of the one before, so call Flush first.
std::string Persist::LastWriteError(const fs::path& filePath)
{
    Shared& state = State();
    std::lock_guard lock(state.errorsMutex);
    auto it = state.writeErrors.find(TargetKey(filePath));
    return it == state.writeErrors.end() ? std::string() : it->second;
}

// Takes no lock itself; LoadDataOrBackup calls it with the target's lock held. A missing,
// unreadable or undecryptable file and a refusing handler all give false.
bool Persist::LoadDataFromPath(const fs::path& filePath, const LoadDataHandler& loadData, bool encrypted)
{
    try {
        if (!FileExists(filePath))
            return false;
        auto data = ReadFileBytes(filePath);
        if (!data)
            return false;
        auto content = OpenContainer(std::move(*data), encrypted);
        return content && HandOver(std::move(*content), loadData);
    } catch (...) {
        return false;
    }
}

bool Persist::LoadDataFromBytes(std::span<const uint8_t> data, const LoadDataHandler& loadData, bool encrypted)
{
    try {
        auto content = OpenContainer(std::string(data.begin(), data.end()), encrypted);
        return content && HandOver(std::move(*content), loadData);
    } catch (...) {
        return false;
    }
}

bool Persist::LoadDataFromStream(std::istream& inStream, const LoadDataHandler& loadData, bool encrypted)
{
    try {
        if (!encrypted) {
            try {
                // Plain content is read by the handler straight from the caller's stream, from its
                // current position. The encrypted case below has to take in everything up to the
                // end first, because the padding sits in the last block.
                return loadData && loadData(inStream);
            } catch (...) {
                return false;
            }
        }
        std::string data(std::istreambuf_iterator<char>(inStream), {});
        if (inStream.bad())
            return false;
        auto content = OpenContainer(std::move(data), true);
        return content && HandOver(std::move(*content), loadData);
    } catch (...) {
        return false;
    }
}

std::optional<std::vector<uint8_t>> Persist::ReadAllBytes(const fs::path& filePath, bool encrypted)
{
    try {
        auto data = ReadFileBytes(filePath);
        if (!data)
            return std::nullopt;
        // An empty file differs between the two modes: plain it gives an empty vector, encrypted
        // it gives nothing, being too short for a container.
        if (encrypted)
            return Decrypt<std::vector<uint8_t>>(AsBytes(*data));
        return std::vector<uint8_t>(data->begin(), data->end());
    } catch (...) {
        return std::nullopt;
    }
}

bool Persist::WriteAllBytes(const fs::path& filePath, std::span<const uint8_t> bytes, bool encrypted)
{
    return WriteReplacing(filePath, bytes, encrypted);
}

std::optional<std::string> Persist::ReadAllText(const fs::path& filePath, bool encrypted)
{
    try {
        auto data = ReadFileBytes(filePath);
        if (!data)
            return std::nullopt;
        auto content = OpenContainer(std::move(*data), encrypted);
        if (!content)
            return std::nullopt;
        // Byte order marks are looked for after decryption, so they belong to the content and not
        // to the container.
        return DecodeText(*content);
    } catch (...) {
        return std::nullopt;
    }
}

bool Persist::WriteAllText(const fs::path& filePath, std::string_view contents, bool encrypted)
{
    return WriteReplacing(filePath, AsBytes(contents), encrypted);
}

// Reads raw bytes without decrypting, and a length of 0 means up to the end. In a 100-byte file,
// offset 90 with length 50 gives 10 bytes, offset 100 gives an empty vector and offset 101 gives
// nothing.
std::optional<std::vector<uint8_t>> Persist::ReadByteRange(const fs::path& filePath, int64_t offset, int64_t length)
{
    if (offset < 0 || length < 0)
        return std::nullopt;
    int fd = ::open(filePath.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0)
        return std::nullopt;
    std::optional<std::vector<uint8_t>> result;
    struct stat st {};
    if (::fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        int64_t available = static_cast<int64_t>(st.st_size) - offset;
        if (available >= 0) {
            if (length == 0 || length > available)
                length = available;
            try {
                std::vector<uint8_t> bytes(static_cast<size_t>(length));
                size_t got = 0;
                bool ok = true;
                while (got < bytes.size()) {
                    ssize_t n = ::pread(fd, bytes.data() + got, bytes.size() - got,
                                        static_cast<off_t>(offset) + static_cast<off_t>(got));
                    if (n < 0 && errno == EINTR)
                        continue;
                    if (n < 0)
                        ok = false;
                    // Zero bytes means that the file ended earlier than its size promised; the
                    // resize below then cuts the result to what was read.
                    if (n <= 0)
                        break;
                    got += static_cast<size_t>(n);
                }
                if (ok) {
                    bytes.resize(got);
                    result = std::move(bytes);
                }
            } catch (...) {
                result.reset();
            }
        }
    }
    ::close(fd);
    return result;
}

engine::TaskHandle Persist::ReadAllBytesAsync(const fs::path& filePath, BytesCallback callback, bool encrypted)
{
    // Path and flag are captured by value because the read runs after this call may have returned.
    return ReadInBackground<std::vector<uint8_t>>([filePath, encrypted] { return ReadAllBytes(filePath, encrypted); },
                                                  std::move(callback));
}

engine::TaskHandle Persist::ReadAllTextAsync(const fs::path& filePath, TextCallback callback, bool encrypted)
{
    return ReadInBackground<std::string>([filePath, encrypted] { return ReadAllText(filePath, encrypted); },
                                         std::move(callback));
}

engine::TaskHandle Persist::ReadByteRangeAsync(const fs::path& filePath, int64_t offset, int64_t length,
                                               BytesCallback callback)
{
    return ReadInBackground<std::vector<uint8_t>>(
        [filePath, offset, length] { return ReadByteRange(filePath, offset, length); }, std::move(callback));
}

} // namespace korvan
