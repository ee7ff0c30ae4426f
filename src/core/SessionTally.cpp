/*
 * Keeps one process-wide map of named counters that every method except Word reads or changes, so
 * counts from separate callers add up until Clear empties it.
 */
#include "core/SessionTally.h"

namespace korvan {

namespace {

// Built on first use, so it exists even for a caller that runs during static initialisation. The
// std::less<> comparator lets find take a string_view directly.
std::map<std::string, long, std::less<>>& Counts()
{
    static std::map<std::string, long, std::less<>> counts;
    return counts;
}

} // namespace

void SessionTally::Add(std::string_view name, long n)
{
    if (name.empty())
        return;
    auto& counts = Counts();
    auto it = counts.find(name);
    if (it == counts.end())
        counts.emplace(std::string(name), n);
    else
        it->second += n;
}

long SessionTally::Count(std::string_view name)
{
    const auto& counts = Counts();
    const auto it = counts.find(name);
    return it == counts.end() ? 0 : it->second;
}

// This is the live map, not a snapshot: later Adds show through the reference.
const std::map<std::string, long, std::less<>>& SessionTally::All() { return Counts(); }

std::string SessionTally::ToString()
{
    std::string text;
    for (const auto& [name, count] : Counts()) {
        if (!text.empty())
            text += ' ';
        text += name;
        text += '=';
        text += std::to_string(count);
    }
    return text;
}

void SessionTally::Clear() { Counts().clear(); }

// Only a lower-case letter before a capital adds a dash, so "UI_Click" becomes "ui-click", not
// "u-i-click".
std::string SessionTally::Word(std::string_view name)
{
    std::string word;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (c >= 'A' && c <= 'Z') {
            if (i > 0 && name[i - 1] >= 'a' && name[i - 1] <= 'z')
                word += '-';
            word += static_cast<char>(c - 'A' + 'a');
        } else if (c == ' ' || c == '_') {
            word += '-';
        } else {
            word += c;
        }
    }
    return word;
}

} // namespace korvan
