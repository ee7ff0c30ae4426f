#include "core/SessionTally.h"

namespace korvan {

namespace {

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

} // namespace korvan
