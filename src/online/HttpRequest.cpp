/*
 * Edits the header list and byte range of a request before it is sent.
 */
#include "online/HttpRequest.h"

#include <algorithm>
#include <strings.h>

namespace korvan {

namespace {
bool SameName(std::string_view a, std::string_view b)
{
    // The sizes are compared first because strncasecmp gets the length of a, and a string_view
    // need not end in a null.
    return a.size() == b.size() && strncasecmp(a.data(), b.data(), a.size()) == 0;
}
} // namespace

void HttpRequest::SetHeader(std::string_view name, std::string_view value)
{
    std::erase_if(headers, [&](const auto& h) { return SameName(h.first, name); });
    AddHeader(name, value);
}

void HttpRequest::AddHeader(std::string_view name, std::string_view value)
{
    headers.emplace_back(std::string(name), std::string(value));
}

std::optional<std::string> HttpRequest::GetHeader(std::string_view name) const
{
    for (const auto& [n, v] : headers) {
        if (SameName(n, name))
            return v;
    }
    return std::nullopt;
}

void HttpRequest::AddRange(int64_t from)
{
    rangeStart = from;
    // Drops the end left by an earlier two-argument call, which would otherwise still bound the
    // range.
    rangeEnd.reset();
}

void HttpRequest::AddRange(int64_t from, int64_t to)
{
    rangeStart = from;
    rangeEnd = to;
}

} // namespace korvan
