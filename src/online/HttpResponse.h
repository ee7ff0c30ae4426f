#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvan {

// The status and headers of an HTTP reply (its body is read into the
// exchange's text or bytes).
struct HttpResponse {
    int32_t statusCode = 0;
    std::string statusDescription;
    // The final reply's headers in the order received.
    std::vector<std::pair<std::string, std::string>> headers;
    // The Content-Type header, empty when none.
    std::string contentType;
    // The declared Content-Length; -1 when none.
    int64_t contentLength = -1;
    // The address the reply came from, after redirections.
    std::string responseUri;

    // The first header of that name (compared without case).
    std::optional<std::string> GetHeader(std::string_view name) const;
    // The media type of contentType: lower-case, without parameters.
    std::string MediaType() const;
    // "text/..." or "application/json" (parameters such as a charset allowed).
    bool IsTextual() const;
};

} // namespace korvan
