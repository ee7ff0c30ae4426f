#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace platform {

// The game-services platform's saved-games storage. Desktop stand-in: each
// named file is kept in the app's data folder ("saved-games/<name>.json")
// with every copy the storage holds of it (a copy from another device waits
// there as a conflict until the file is next opened). Opening resolves the
// conflicts by the policy asked for and keeps the winner only. Names are
// letters, digits, '-', '_' and '.', at most 100 characters and never
// starting with '.'; any other name is refused. Results arrive at once, on
// the caller's thread (main thread only).
class SavedGamesPlatform {
public:
    static constexpr const char* FOLDER = "saved-games";
    static constexpr size_t MAX_NAME = 100;
    // Larger copies are refused when written and ignored when read.
    static constexpr size_t MAX_DATA = 3 * 1024 * 1024;

    enum class Status { Success, NotFound, BadName, Damaged, TooLarge, IoError };
    enum class ConflictPolicy { LongestPlaytime, MostRecentlySaved };
    enum class Source { ReadCacheOrNetwork, ReadNetworkOnly };

    struct Metadata {
        std::string filename;
        bool isOpen = false;
        double playedSeconds = 0.0;
        std::string description;
    };

    static bool ValidName(std::string_view name);
    static const char* StatusText(Status status);

    // Opens (creating when absent) the file; conflicting copies are resolved
    // by `policy` first.
    static void OpenWithAutomaticConflictResolution(const std::string& filename, Source source,
                                                    ConflictPolicy policy,
                                                    const std::function<void(Status, const Metadata&)>& done);
    // The open file's data (empty for a new file).
    static void ReadBinaryData(const Metadata& file, const std::function<void(Status, std::vector<uint8_t>)>& done);
    // Writes the open file's data with its played time and description.
    static void CommitUpdate(const Metadata& file, double playedSeconds, const std::string& description,
                             const std::vector<uint8_t>& data, const std::function<void(Status, const Metadata&)>& done);
    static void Delete(const Metadata& file);

    // A copy made elsewhere (another device): it waits beside the stored one
    // as a conflict until the next open (tests, tools).
    static Status AddConflictingCopy(const std::string& filename, double playedSeconds, const std::string& description,
                                     const std::vector<uint8_t>& data);
    // How many copies of the file the storage holds.
    static int CopyCount(const std::string& filename);
};

} // namespace platform
