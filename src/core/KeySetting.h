#pragma once

#include <array>
#include <cstdint>
#include <mutex>
#include <string>
#include <string_view>

namespace korvan {

// A 32-byte secret of the game (a file key, a signing key). It ships with a
// default value, kept as two arrays that combine byte by byte with
// exclusive-or, and a deployment may override it without a rebuild:
//   1. the environment variable named by the setting, holding 64 hexadecimal
//      digits;
//   2. else a file of that name under the app's data folder
//      (engine::AppFolders::Data()), holding the same;
//   3. else the shipped default.
// The value is read once, on first use, and held masked in memory; it is
// assembled only into the arrays handed to callers. The value is never logged
// or shown. Callable from any thread.
class KeySetting {
public:
    using Key = std::array<uint8_t, 32>;
    enum class Source { Default, Environment, File, Explicit };

    KeySetting(std::string environmentVariable, std::string fileName, const Key& maskedDefault,
               const Key& defaultMask);

    // The key, a new array per call.
    Key Get() const;
    // Where the current value came from (resolving it when not yet done).
    Source source() const;

    // Replaces the value for the rest of the process (start-up configuration, tests).
    void Set(const Key& key);
    // Forgets the value; the next Get resolves it again from the sources above.
    void Reset();

    // 64 hexadecimal digits (white space around allowed) to a key.
    static bool ParseHex(std::string_view text, Key& out);

private:
    void ResolveLocked() const;
    void StoreLocked(const Key& key, Source source) const;

    std::string environmentVariable_;
    std::string fileName_;
    Key maskedDefault_;
    Key defaultMask_;

    mutable std::mutex mutex_;
    mutable bool resolved_ = false;
    mutable Source source_ = Source::Default;
    mutable Key masked_{};
    mutable Key mask_{};
};

} // namespace korvan
