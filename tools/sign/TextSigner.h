#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

namespace korvan {

// Writes the signed-text envelope the game checks: a first line "//sig-0:"
// with the standard Base64 of an RSA PKCS #1 v1.5 signature with SHA-256
// over the content, a line feed, then the content itself.
class TextSigner {
public:
    // The signed text; header lines "//sig-" already at the start of the
    // content are replaced. nullopt (with a reason in *error) when the key
    // is not an RSA private key.
    static std::optional<std::string> Sign(std::string_view content, std::string_view privateKeyPem,
                                           std::string* error = nullptr);
    // The content without its leading "//sig-" lines.
    static std::string_view StripHeaders(std::string_view text);
    // A new 2048-bit RSA key pair as PEM files (private key readable by the
    // owner only). The exponent must be odd and at least 3; the game's stored
    // key form needs one below 256.
    static bool GenerateKey(const std::filesystem::path& privatePem, const std::filesystem::path& publicPem,
                            unsigned exponent = 17, std::string* error = nullptr);
    // A new key pair as PEM texts (tests).
    static bool GenerateKeyPem(std::string& privatePem, std::string& publicPem, unsigned exponent = 17);
};

} // namespace korvan
