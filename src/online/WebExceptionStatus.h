#pragma once

#include <cstdint>

namespace korvan {

// Transport status of an HTTP exchange (ZindleHttp::webException). The game
// tests 0, 1, 2, 6 and 7; the others tell apart failures that callers treat
// alike.
struct WebExceptionStatus {
    static constexpr int32_t Success = 0;
    static constexpr int32_t NameResolutionFailure = 1;
    static constexpr int32_t ConnectFailure = 2;
    static constexpr int32_t ReceiveFailure = 3;
    static constexpr int32_t SendFailure = 4;
    // Every abort, the time-out included.
    static constexpr int32_t RequestCanceled = 6;
    // The server answered with an error status (304, or 400 and above).
    static constexpr int32_t ProtocolError = 7;
    static constexpr int32_t ConnectionClosed = 8;
    static constexpr int32_t TrustFailure = 9;
    static constexpr int32_t SecureChannelFailure = 10;
    // A reply the client refuses: too many redirections, a redirection to a
    // scheme other than http or https, a malformed reply.
    static constexpr int32_t ServerProtocolViolation = 11;
    static constexpr int32_t Timeout = 14;
    static constexpr int32_t ProxyNameResolutionFailure = 15;
    // A request that could not be made (an address that is not http or https).
    static constexpr int32_t UnknownError = 16;
    // The reply body is larger than the exchange accepts.
    static constexpr int32_t MessageLengthLimitExceeded = 17;
};

} // namespace korvan
