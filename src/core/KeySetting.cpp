/*
 * Resolves a 32-byte key from the environment, a file or the shipped default, and keeps it between
 * calls as a masked array and its mask. Get and source take the mutex and call ResolveLocked,
 * which does its work only while resolved_ is false; Get then xors the two arrays into a fresh
 * key. Set stores a value directly, so later calls skip the sources until Reset clears the flag.
 */
#include "core/KeySetting.h"

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <random>

#include <openssl/crypto.h>
#include <openssl/rand.h>

#include "engine/io/AppFolders.h"
#include "engine/base/Log.h"

namespace korvan {

namespace {

int HexValue(char c)
{
    if (c >= '0' && c <= '9')
        return c - '0';
    if (c >= 'a' && c <= 'f')
        return c - 'a' + 10;
    if (c >= 'A' && c <= 'F')
        return c - 'A' + 10;
    return -1;
}

// Falls back to std::random_device when RAND_bytes fails, since its output can't be relied on
// then.
KeySetting::Key FreshMask()
{
    KeySetting::Key mask{};
    if (RAND_bytes(mask.data(), static_cast<int>(mask.size())) != 1) {
        std::random_device rd;
        for (auto& b : mask)
            b = static_cast<uint8_t>(rd());
    }
    return mask;
}

} // namespace

KeySetting::KeySetting(std::string environmentVariable, std::string fileName, const Key& maskedDefault,
                       const Key& defaultMask)
    : environmentVariable_(std::move(environmentVariable)), fileName_(std::move(fileName)),
      maskedDefault_(maskedDefault), defaultMask_(defaultMask)
{
}

bool KeySetting::ParseHex(std::string_view text, Key& out)
{
    auto white = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
    while (!text.empty() && white(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && white(text.back()))
        text.remove_suffix(1);
    if (text.size() != out.size() * 2)
        return false;
    // Decodes into a local array so that out keeps its old value when a later digit turns out bad.
    Key key{};
    for (size_t i = 0; i < key.size(); ++i) {
        int hi = HexValue(text[2 * i]);
        int lo = HexValue(text[2 * i + 1]);
        if (hi < 0 || lo < 0)
            return false;
        // The first digit is the high half: "a7" gives 10 << 4 | 7, which is 167.
        key[i] = static_cast<uint8_t>(hi << 4 | lo);
    }
    out = key;
    OPENSSL_cleanse(key.data(), key.size());
    return true;
}

// The caller holds mutex_, which is not recursive and so must not be locked again here.
void KeySetting::StoreLocked(const Key& key, Source source) const
{
    mask_ = FreshMask();
    for (size_t i = 0; i < key.size(); ++i)
        masked_[i] = key[i] ^ mask_[i];
    source_ = source;
    resolved_ = true;
}

void KeySetting::ResolveLocked() const
{
    if (resolved_)
        return;
    Key key{};
    if (!environmentVariable_.empty()) {
        if (const char* env = std::getenv(environmentVariable_.c_str()); env && *env) {
            if (ParseHex(env, key)) {
                StoreLocked(key, Source::Environment);
                OPENSSL_cleanse(key.data(), key.size());
                return;
            }
            engine::Log::Warning(environmentVariable_ + " is not 64 hexadecimal digits; it is ignored");
        }
    }
    if (!fileName_.empty()) {
        std::error_code ec;
        auto file = engine::AppFolders::Data() / fileName_;
        if (std::filesystem::is_regular_file(file, ec)) {
            std::ifstream in(file, std::ios::binary);
            std::string text((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
            // Text over 256 bytes is refused without parsing; either way the buffer is wiped
            // before the result is acted on.
            bool ok = text.size() <= 256 && ParseHex(text, key);
            OPENSSL_cleanse(text.data(), text.size());
            if (ok) {
                StoreLocked(key, Source::File);
                OPENSSL_cleanse(key.data(), key.size());
                return;
            }
            engine::Log::Warning("the key file " + file.string() + " is not 64 hexadecimal digits; it is ignored");
        }
    }
    // The default arrives already masked, so both halves are copied as they are and the plain key
    // is not assembled here.
    masked_ = maskedDefault_;
    mask_ = defaultMask_;
    source_ = Source::Default;
    resolved_ = true;
}

KeySetting::Key KeySetting::Get() const
{
    std::lock_guard lock(mutex_);
    ResolveLocked();
    Key key{};
    for (size_t i = 0; i < key.size(); ++i)
        key[i] = masked_[i] ^ mask_[i];
    return key;
}

KeySetting::Source KeySetting::source() const
{
    std::lock_guard lock(mutex_);
    ResolveLocked();
    return source_;
}

void KeySetting::Set(const Key& key)
{
    std::lock_guard lock(mutex_);
    StoreLocked(key, Source::Explicit);
}

// Drops a value given to Set as well; source_ may stay stale because source() resolves again
// before reading it.
void KeySetting::Reset()
{
    std::lock_guard lock(mutex_);
    resolved_ = false;
    OPENSSL_cleanse(masked_.data(), masked_.size());
    OPENSSL_cleanse(mask_.data(), mask_.size());
}

} // namespace korvan
