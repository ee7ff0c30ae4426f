#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include <openssl/x509.h>

namespace korvan {

// The process-wide TLS settings of the HTTP client: the protocol choice and
// the server-certificate decision. A server certificate is accepted when it
// matches the host and chains to a system root, or, when its only fault is
// an untrusted chain, when the chain rebuilt with the pinned certificates as
// extra trust anchors validates and ends in one of them. Host checking and
// chain checking are never switched off.
//
// Pinned certificates come from the stored (scrambled) table `cl`, which
// ships empty, and from a setting: a PEM bundle given by
// SetPinnedCertificatesPem, or the file named by the environment variable
// KORVAN_PINNED_CERTS, read by Init.
class ZindleHttpCert {
public:
    // Policy-error flags of a server certificate.
    enum PolicyErrors : int {
        None = 0,
        RemoteCertificateNotAvailable = 1,
        RemoteCertificateNameMismatch = 2,
        RemoteCertificateChainErrors = 4,
    };

    // Stored certificates (DER, scrambled with `cm`).
    static const std::vector<std::vector<uint8_t>> cl;
    // The mask table that unscrambles them.
    static const std::array<uint8_t, 128> cm;

    // Installs the TLS settings once per process (main thread).
    static void Init();
    static bool bInited();

    // The server-certificate decision (thread-safe; reads the pinned set).
    static bool Validate(X509* certificate, STACK_OF(X509) * chain, int policyErrors);

    // Replaces the pinned set with the certificates of a PEM bundle; false,
    // leaving it unchanged, when the text holds no certificate or a bad one.
    static bool SetPinnedCertificatesPem(std::string_view pem);
    // Empties the pinned set (the stored table is added again by Init only).
    static void ClearPinnedCertificates();
    static size_t PinnedCount();

    // Byte i XOR cm[(i / 64) % 64] XOR cm[64 + i % 64]; its own inverse.
    static std::vector<uint8_t> Unscramble(std::span<const uint8_t> stored);

    // Development aid: the bytes as a static table declaration under a label.
    static std::string BufferToString(std::string_view label, std::span<const uint8_t> buffer);

    // Makes an OpenSSL context of the client use Validate for its server
    // certificates, checking them against `host` (which must outlive it).
    static void InstallVerifier(void* sslContext, const std::string* host);
};

} // namespace korvan
