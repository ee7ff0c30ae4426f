#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace korvan {

// The check of a signed downloaded text. A signed text starts with header
// lines beginning "//sig-"; the line "//sig-0:" carries the standard Base64
// of an RSA PKCS #1 v1.5 signature with SHA-256 over the rest of the text
// (the content). Only a content whose signature verifies against the game's
// public key is ever returned.
//
// The public key is a setting: the shipped key is kept as a one-byte
// exponent and a 512-byte table whose two halves combine by XOR into the
// modulus; a PEM public key given by SetPublicKeyPem, or found in the file
// named by the environment variable KORVAN_SIGNING_PUBLIC_KEY, replaces it.
class ZindleKey {
public:
    static const uint8_t E;
    static const std::array<uint8_t, 512> N;

    struct Params {
        std::vector<uint8_t> exponent; // big-endian
        std::vector<uint8_t> modulus;  // big-endian
    };

    // The content after the header lines when the signature verifies;
    // nullopt for no text, a header line without a line feed, no signature
    // line, or a signature that does not verify.
    static std::optional<std::string> GetVerifiedString(const std::optional<std::string>& text);
    static std::optional<std::string> GetVerifiedString(std::string_view text);
    static std::optional<std::string> GetVerifiedString(const std::string& text);
    static std::optional<std::string> GetVerifiedString(const char* text);

    // The public key in force (exponent and modulus).
    static Params GetParams();

    // Replaces the public key with a PEM "PUBLIC KEY" (or "RSA PUBLIC KEY");
    // false, leaving the key unchanged, when it is not an RSA public key.
    static bool SetPublicKeyPem(std::string_view pem);
    // Back to the shipped key (the environment variable is read again).
    static void ResetPublicKey();
};

} // namespace korvan
