/*
 * Computes MD5 through OpenSSL's one-shot digest; a failed call or unexpected length throws, so
 * Hex formats only complete digests.
 */
#include "engine/base/Md5.h"

#include <stdexcept>

#include <openssl/evp.h>

namespace engine {

Md5::Digest Md5::Of(std::string_view data)
{
    Digest digest{};
    unsigned int length = 0;
    if (EVP_Digest(data.data(), data.size(), digest.data(), &length, EVP_md5(), nullptr) != 1 ||
        length != digest.size())
        throw std::runtime_error("MD5 digest failed");
    return digest;
}

std::string Md5::Hex(std::string_view data)
{
    static constexpr char DIGITS[] = "0123456789abcdef";
    std::string out;
    out.reserve(32);
    for (uint8_t b : Of(data)) {
        // High half first, so the byte 0x0a becomes "0a".
        out.push_back(DIGITS[b >> 4]);
        out.push_back(DIGITS[b & 15]);
    }
    return out;
}

} // namespace engine
