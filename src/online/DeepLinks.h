#pragma once

#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// Links in the game's own address scheme ("wobbokorvan://replay/<id>"): the
// host names a command, the path (without its leading "/") is the command's
// argument and the query its named arguments. Handlers register by command
// name; the front-end screens ask once a frame to handle a pending link.
// A link is pending at process start, after every return from the
// background and whenever a new intent arrives; the activity's intent is
// stamped when taken so that it is never run twice.
//
// Only the game's own scheme and a registered command ever reach a handler:
// anything else is refused with a log line and opens nothing. Main thread.
class DeepLinks {
public:
    using QueryArguments = std::map<std::string, std::string>;
    using Handler = std::function<void(const std::string& argument, const std::optional<QueryArguments>& query)>;

    static constexpr const char* KEY_TIMESTAMP = "KEY_TIMESTAMP";
    static constexpr const char* DUMMY_VALUE = "DUMMY_VALUE";
    // The longest link looked at.
    static constexpr size_t MAX_LINK_LENGTH = 2048;

    // The game's scheme, lower case; none until the front end sets it.
    static inline std::optional<std::string> deeplinkProtocol;
    static inline float lastDeeplinkTimestamp = -1.0f;
    static inline bool bWaitingToCheckForDeeplinks = true;

    // Marks a check as pending (back from the background, a new intent).
    static void ResumeApplication();
    // Handles the pending check, if any.
    static void DoDeepPendingDeeplinks();
    // The pending check has a link to handle (the game was opened with one
    // that has not been handled yet).
    static bool HasPendingDeeplink();
    // False (and the first handler kept) when the command has one already.
    static bool RegisterDeeplinkHandler(const std::string& command, Handler handler);
    static bool HasHandler(std::string_view command);
    // Runs the command's handler; nothing for a command without one.
    static void ExecuteDeeplink(const std::string& command, const std::string& pathname,
                                const std::optional<QueryArguments>& queryArguments);
    // Pairs of a query text split at "=", "&" and ";"; none for an odd
    // count of pieces.
    static std::optional<QueryArguments> GetQueryArguments(std::string_view query);

    // Parses and dispatches one link at once; false (after a log line) when
    // it is refused. What the pending check runs on the intent's address.
    static bool Dispatch(std::string_view link);

    static void ResetForTesting();

private:
    static inline std::map<std::string, Handler, std::less<>> registeredDeeplinkTypes;
};

} // namespace korvan
