/*
 * Routes links that reach the app through its intent to handlers, with the link's host as the
 * command. ResumeApplication sets a flag; the next DoDeepPendingDeeplinks reads the intent, stamps
 * it and gives its link to Dispatch, which checks length, form, scheme, command and query before
 * the handler runs. The protocol and the handlers must be in place before that, since a refused
 * link is already stamped and is not tried again.
 */
#include "online/DeepLinks.h"

#include <cctype>
#include <cstdio>
#include <stdexcept>
#include <vector>

#include "engine/base/Log.h"
#include "engine/base/Time.h"
#include "platform/Activity.h"
#include "platform/Intent.h"

namespace korvan {

namespace {

bool SchemeChar(char c)
{
    return std::isalnum(static_cast<unsigned char>(c)) || c == '+' || c == '-' || c == '.';
}

// Letters, digits and the characters an address may carry unescaped; a
// link with white space, control characters or anything else is no address.
bool AddressChar(char c)
{
    const auto u = static_cast<unsigned char>(c);
    if (u <= 0x20 || u >= 0x7f)
        return false;
    return c != '"' && c != '<' && c != '>' && c != '\\' && c != '^' && c != '`' && c != '{' && c != '|' &&
           c != '}';
}

// The link as a log line may show it: control and non-ASCII bytes as
// \xNN, cut after 200 characters.
std::string Printable(std::string_view link)
{
    std::string out;
    // The limit counts characters of the link and not of the output, where an escaped one takes
    // four. Quotes are escaped because the log lines put the link in quotes: a"b is shown as
    // a\x22b.
    for (char c : link.substr(0, 200)) {
        const auto u = static_cast<unsigned char>(c);
        if (u < 0x20 || u >= 0x7f || c == '"' || c == '\\') {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02x", u);
            out += hex;
        } else {
            out += c;
        }
    }
    if (link.size() > 200)
        out += "...";
    return out;
}

// After a successful Parse the host is lower case and not empty, the path starts with "/", and the
// query lacks its "?". The scheme keeps its spelling.
struct ParsedLink {
    std::string scheme;
    std::string host;
    std::string path;
    std::string query;
};

// "scheme://host[/path][?query][#fragment]" with a non-empty host of
// letters, digits, "-", "_" and "."; nullopt for anything else.
std::optional<ParsedLink> Parse(std::string_view link)
{
    for (char c : link)
        if (!AddressChar(c))
            return std::nullopt;
    const size_t colon = link.find(':');
    if (colon == std::string_view::npos || colon == 0 || !std::isalpha(static_cast<unsigned char>(link[0])))
        return std::nullopt;
    ParsedLink out;
    out.scheme = std::string(link.substr(0, colon));
    for (char c : out.scheme)
        if (!SchemeChar(c))
            return std::nullopt;
    std::string_view rest = link.substr(colon + 1);
    if (rest.substr(0, 2) != "//")
        return std::nullopt;
    rest.remove_prefix(2);
    if (const size_t hash = rest.find('#'); hash != std::string_view::npos)
        rest = rest.substr(0, hash);
    if (const size_t q = rest.find('?'); q != std::string_view::npos) {
        out.query = std::string(rest.substr(q + 1));
        rest = rest.substr(0, q);
    }
    const size_t slash = rest.find('/');
    out.host = std::string(rest.substr(0, slash));
    out.path = slash == std::string_view::npos ? "/" : std::string(rest.substr(slash));
    if (out.host.empty())
        return std::nullopt;
    for (char c : out.host)
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '-' && c != '_' && c != '.')
            return std::nullopt;
    // Host names are reported in lower case, as URI parsers do.
    for (char& c : out.host)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

} // namespace

void DeepLinks::ResumeApplication()
{
    bWaitingToCheckForDeeplinks = true;
}

// The first registration of a command stays; a second one or an empty handler is refused. Dispatch
// looks up the host in lower case, so a command with capitals is never reached by a link.
bool DeepLinks::RegisterDeeplinkHandler(const std::string& command, Handler handler)
{
    if (!handler || registeredDeeplinkTypes.count(command))
        return false;
    registeredDeeplinkTypes.emplace(command, std::move(handler));
    return true;
}

bool DeepLinks::HasHandler(std::string_view command)
{
    return registeredDeeplinkTypes.find(command) != registeredDeeplinkTypes.end();
}

void DeepLinks::ExecuteDeeplink(const std::string& command, const std::string& pathname,
                                const std::optional<QueryArguments>& queryArguments)
{
    auto it = registeredDeeplinkTypes.find(command);
    if (it == registeredDeeplinkTypes.end())
        return;
    // A copy: a handler may register others.
    Handler handler = it->second;
    handler(pathname, queryArguments);
}

// Splits at "=", "&" and ";" alike and then pairs the pieces up, without decoding escapes.
// "a=1&b=2" gives a to 1 and b to 2, "a=&b=2" gives a an empty value, and "a=1&b" has three pieces
// and gives none.
std::optional<DeepLinks::QueryArguments> DeepLinks::GetQueryArguments(std::string_view query)
{
    std::vector<std::string> pieces;
    size_t start = 0;
    // Runs one step past the end so that the last piece is closed as well.
    for (size_t i = 0; i <= query.size(); ++i) {
        if (i == query.size() || query[i] == '=' || query[i] == '&' || query[i] == ';') {
            pieces.emplace_back(query.substr(start, i - start));
            start = i + 1;
        }
    }
    if (pieces.size() % 2 != 0)
        return std::nullopt;
    QueryArguments args;
    for (size_t i = 0; i < pieces.size(); i += 2) {
        // A key named twice makes the whole link invalid.
        if (!args.emplace(pieces[i], pieces[i + 1]).second)
            throw std::invalid_argument("a query names the key \"" + pieces[i] + "\" twice");
    }
    return args;
}

// True means that a handler was called. A query that does not pair up is no reason to refuse: the
// handler then gets no arguments, as with an empty query. A repeated key does refuse the link.
bool DeepLinks::Dispatch(std::string_view link)
{
    if (link.size() > MAX_LINK_LENGTH) {
        engine::Log::Warning("deep link: refused a link of " + std::to_string(link.size()) + " characters");
        return false;
    }
    const std::optional<ParsedLink> uri = Parse(link);
    if (!uri) {
        engine::Log::Warning("deep link: refused \"" + Printable(link) + "\": not a valid address");
        return false;
    }
    // Compared exactly, capitals included. Until a protocol is set, every link is refused.
    if (!deeplinkProtocol || uri->scheme != *deeplinkProtocol) {
        engine::Log::Warning("deep link: refused \"" + Printable(link) + "\": the scheme \"" +
                             uri->scheme + "\" is not the game's");
        return false;
    }
    if (!HasHandler(uri->host)) {
        engine::Log::Warning("deep link: refused \"" + Printable(link) + "\": the game has no command \"" +
                             uri->host + "\"");
        return false;
    }
    std::optional<QueryArguments> args;
    if (!uri->query.empty()) {
        try {
            args = GetQueryArguments(uri->query);
        } catch (const std::invalid_argument& e) {
            engine::Log::Warning("deep link: refused \"" + Printable(link) + "\": " + e.what());
            return false;
        }
    }
    ExecuteDeeplink(uri->host, uri->path.substr(1), args);
    return true;
}

void DeepLinks::DoDeepPendingDeeplinks()
{
    if (!bWaitingToCheckForDeeplinks)
        return;
    // Cleared before anything else, so one resume leads to one check and later calls return at
    // once.
    bWaitingToCheckForDeeplinks = false;
    auto& activity = platform::android::app::Activity::current();
    platform::android::content::Intent intent = activity.getIntent();
    intent.extras.putString(DUMMY_VALUE, "");
    // The activity can hand out the same intent again after a resume. Its stamp, not newer than
    // the last one, shows that it was handled.
    if (intent.extras.containsKey(KEY_TIMESTAMP) && intent.extras.getFloat(KEY_TIMESTAMP) <= lastDeeplinkTimestamp)
        return;
    // Strictly newer than the last stamp, even when the clock has not moved.
    float now = engine::Time::GameTime();
    if (now <= lastDeeplinkTimestamp)
        now = lastDeeplinkTimestamp + 0.001f;
    lastDeeplinkTimestamp = now;
    intent.extras.putFloat(KEY_TIMESTAMP, now);
    const std::string link = intent.getDataString();
    // The stamp was written to a local copy and takes effect only here. This comes before
    // Dispatch, so the link counts as handled even if it is refused or its handler throws.
    activity.setIntent(std::move(intent));
    if (link.empty())
        return;
    Dispatch(link);
}

// Makes the same tests as DoDeepPendingDeeplinks but changes neither flag nor stamp. It does not
// check the link itself, so true does not promise that Dispatch will accept it.
bool DeepLinks::HasPendingDeeplink()
{
    if (!bWaitingToCheckForDeeplinks)
        return false;
    const platform::android::content::Intent& intent = platform::android::app::Activity::current().getIntent();
    if (intent.getDataString().empty())
        return false;
    return !(intent.extras.containsKey(KEY_TIMESTAMP) && intent.extras.getFloat(KEY_TIMESTAMP) <= lastDeeplinkTimestamp);
}

void DeepLinks::ResetForTesting()
{
    deeplinkProtocol.reset();
    // Below zero, so that a clock reading of 0 still counts as newer.
    lastDeeplinkTimestamp = -1.0f;
    bWaitingToCheckForDeeplinks = true;
    registeredDeeplinkTypes.clear();
}

} // namespace korvan
