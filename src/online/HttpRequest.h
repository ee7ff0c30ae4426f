#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace korvan {

// A prepared HTTP request: method, address, headers, byte range and the
// largest reply body the exchange accepts.
struct HttpRequest {
    // Larger reply bodies fail the exchange instead of being held in memory.
    static constexpr int64_t DEFAULT_MAX_BODY_LENGTH = 64ll * 1024 * 1024;

    std::string method = "GET";
    std::string uri;
    // In the order they are sent; names compared without case.
    std::vector<std::pair<std::string, std::string>> headers;
    // Set by the body of the exchange.
    std::string contentType;
    int64_t contentLength = -1;
    // Bytes from rangeStart to rangeEnd (inclusive), or to the end without rangeEnd.
    std::optional<int64_t> rangeStart;
    std::optional<int64_t> rangeEnd;
    int64_t maxBodyLength = DEFAULT_MAX_BODY_LENGTH;

    HttpRequest() = default;
    HttpRequest(std::string method, std::string uri) : method(std::move(method)), uri(std::move(uri)) {}

    // Replaces every header of that name.
    void SetHeader(std::string_view name, std::string_view value);
    void AddHeader(std::string_view name, std::string_view value);
    std::optional<std::string> GetHeader(std::string_view name) const;
    void AddRange(int64_t from);
    void AddRange(int64_t from, int64_t to);
};

} // namespace korvan
