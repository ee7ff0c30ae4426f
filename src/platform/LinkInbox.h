#pragma once

#include <cstddef>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace platform {

// How a link opened while the game runs reaches it on the desktop: a second
// launch with a link finds the data folder held by the running copy, drops
// the link as one small file into "<data folder>/links/" and exits; the
// running copy takes the files from there and treats the newest as a new
// intent. The folder is the player's own (made private); a dropped file is
// written under a temporary name and renamed, so a reader never sees half
// of one. What is read is only a candidate: the game's own link checks
// (scheme, command, arguments) still decide what it opens.
class LinkInbox {
public:
    static constexpr const char* FOLDER = "links";
    static constexpr const char* SUFFIX = ".link";
    // The longest link carried (the game looks at no longer one).
    static constexpr size_t MAX_LINK_LENGTH = 2048;
    // A file older than this (left by a copy that ended before taking it)
    // is dropped unread: an old link never opens at a later start.
    static constexpr long MAX_AGE_SECONDS = 120;
    // Files looked at per take; the rest wait for the next.
    static constexpr size_t MAX_FILES_PER_TAKE = 16;

    // A link fit to be carried: 1 to MAX_LINK_LENGTH printable ASCII
    // characters, no blanks.
    static bool IsCarriable(std::string_view link);
    // Drops the link for the copy running on this data folder. False (with
    // the reason) when it is not carriable or cannot be written.
    static bool Send(const std::filesystem::path& dataFolder, std::string_view link, std::string* error = nullptr);
    // Takes every dropped file (each is deleted, taken or refused) and
    // returns the newest carriable link among them, if any. Anything that is
    // not a plain file of this user, is too long, too old or holds other
    // characters is deleted unread or refused, with `refused` counting them.
    static std::optional<std::string> Take(const std::filesystem::path& dataFolder, int* refused = nullptr);
};

} // namespace platform
