/*
 * Answers questions about a received reply from its stored headers and content type.
 */
#include "online/HttpResponse.h"

#include <cctype>
#include <strings.h>

namespace korvan {

std::optional<std::string> HttpResponse::GetHeader(std::string_view name) const
{
    for (const auto& [n, v] : headers) {
        if (n.size() == name.size() && strncasecmp(n.data(), name.data(), n.size()) == 0)
            return v;
    }
    return std::nullopt;
}

// Cuts at the first semicolon, trims blanks and lowers the case: " Text/HTML ; charset=utf-8"
// gives "text/html". Without a semicolon find returns npos, so substr keeps the whole text.
std::string HttpResponse::MediaType() const
{
    std::string_view type = contentType;
    type = type.substr(0, type.find(';'));
    while (!type.empty() && (type.front() == ' ' || type.front() == '\t'))
        type.remove_prefix(1);
    while (!type.empty() && (type.back() == ' ' || type.back() == '\t'))
        type.remove_suffix(1);
    std::string out(type);
    for (char& c : out)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return out;
}

bool HttpResponse::IsTextual() const
{
    std::string media = MediaType();
    return media.starts_with("text/") || media == "application/json";
}

} // namespace korvan
