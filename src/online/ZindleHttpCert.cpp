/*
 * Decides whether a TLS client accepts a server's certificate, adding a set of pinned certificates
 * to OpenSSL's usual chain check. InstallVerifier hooks a callback into an SSL_CTX; during a
 * handshake it collects chain and host name errors as flags and leaves the verdict to Validate,
 * which turns to the pins when the chain alone failed. The pins are a shared immutable set: Init,
 * SetPinnedCertificatesPem and ClearPinnedCertificates each swap in a new one under a mutex, so a
 * handshake already running keeps the set it started with.
 */
#include "online/ZindleHttpCert.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <openssl/x509v3.h>

#include <arpa/inet.h>

namespace korvan {

// No certificate of a real server is shipped; deployments pin theirs
// through the setting.
const std::vector<std::vector<uint8_t>> ZindleHttpCert::cl = {};

const std::array<uint8_t, 128> ZindleHttpCert::cm = {
    0xE3, 0x9B, 0x73, 0xAD, 0xA1, 0xDF, 0x34, 0x7E, 0x16, 0x42, 0x86, 0xC6, 0x49, 0xAF, 0x52, 0x42,
    0xFB, 0x54, 0xC2, 0xA6, 0x53, 0xB5, 0xF4, 0x14, 0x07, 0x06, 0x95, 0xFF, 0x5D, 0x6A, 0x98, 0x57,
    0x0F, 0xB5, 0xE1, 0xE8, 0xCC, 0xF9, 0x97, 0xEB, 0xC0, 0x18, 0x0A, 0xC4, 0xEB, 0x86, 0x34, 0x5E,
    0x50, 0x28, 0xBB, 0x47, 0xF8, 0x78, 0x6C, 0x0C, 0xFA, 0x1B, 0xE0, 0x10, 0x1E, 0x2A, 0x97, 0x33,
    0xD7, 0x03, 0x58, 0x19, 0x4F, 0xC6, 0x76, 0x45, 0x94, 0x52, 0xBF, 0xD6, 0x3C, 0x78, 0x22, 0x67,
    0xCE, 0x64, 0xFF, 0xFC, 0x5F, 0xAE, 0xC9, 0x2C, 0x8A, 0x35, 0x79, 0xD2, 0x03, 0xA6, 0xBD, 0x9D,
    0x40, 0xD2, 0xB2, 0x23, 0xEC, 0x1F, 0x49, 0x01, 0x17, 0xC2, 0x8F, 0xC1, 0x29, 0x7C, 0xE3, 0x7B,
    0x76, 0x1D, 0x8A, 0xA4, 0x39, 0xE0, 0xA4, 0xF7, 0xB7, 0x35, 0xB4, 0x58, 0x6F, 0xFB, 0x1B, 0x1F
};

namespace {

constexpr const char* PINNED_ENV = "KORVAN_PINNED_CERTS";

// An immutable set of pinned certificates, shared with pool threads.
struct PinnedSet {
    // Each pointer owns one reference, released by the destructor; copying is deleted because two
    // sets would free the same references.
    std::vector<X509*> certs;
    PinnedSet() = default;
    PinnedSet(const PinnedSet&) = delete;
    PinnedSet& operator=(const PinnedSet&) = delete;
    ~PinnedSet()
    {
        for (X509* c : certs)
            X509_free(c);
    }
};

// Guards both trusted and inited. The pointer is never null, and readers use it without a null
// check.
std::mutex pinnedMutex;
std::shared_ptr<const PinnedSet> trusted = std::make_shared<PinnedSet>();
bool inited = false;

std::shared_ptr<const PinnedSet> Snapshot()
{
    std::lock_guard lock(pinnedMutex);
    return trusted;
}

// The certificates of a PEM bundle, up to the first that does not read.
std::vector<X509*> ParsePem(std::string_view pem)
{
    std::vector<X509*> out;
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio)
        return out;
    while (X509* cert = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr))
        out.push_back(cert);
    BIO_free(bio);
    return out;
}

std::string ReadFile(const char* path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// X509_cmp compares contents, not addresses, so a copy sent by the server matches its pinned twin.
bool IsPinned(const PinnedSet& set, X509* cert)
{
    for (X509* p : set.certs) {
        if (X509_cmp(p, cert) == 0)
            return true;
    }
    return false;
}

bool HostMatches(X509* leaf, const std::string& host)
{
    if (host.empty())
        return false;
    // An IPv6 host may arrive in brackets, which the address functions do not accept: "[::1]"
    // becomes "::1".
    std::string name = host;
    if (name.size() > 2 && name.front() == '[' && name.back() == ']')
        name = name.substr(1, name.size() - 2);
    unsigned char ip[16];
    bool isIp = inet_pton(AF_INET, name.c_str(), ip) == 1 || inet_pton(AF_INET6, name.c_str(), ip) == 1;
    // Addresses and DNS names are separate kinds of entry in a certificate, so each needs its own
    // check. An error result is negative and counts as no match.
    if (isIp)
        return X509_check_ip_asc(leaf, name.c_str(), 0) == 1;
    return X509_check_host(leaf, name.c_str(), name.size(), 0, nullptr) == 1;
}

// Replaces the default chain check of an OpenSSL client context.
int VerifyServerCertificate(X509_STORE_CTX* ctx, void* arg)
{
    const auto* host = static_cast<const std::string*>(arg);
    X509* leaf = X509_STORE_CTX_get0_cert(ctx);
    STACK_OF(X509)* chain = X509_STORE_CTX_get0_untrusted(ctx);
    int errors = ZindleHttpCert::None;
    if (!leaf) {
        errors |= ZindleHttpCert::RemoteCertificateNotAvailable;
    } else {
        // Chain and name are checked independently, so a pin that excuses the chain error cannot
        // hide a wrong host.
        if (X509_verify_cert(ctx) != 1)
            errors |= ZindleHttpCert::RemoteCertificateChainErrors;
        if (!host || !HostMatches(leaf, *host))
            errors |= ZindleHttpCert::RemoteCertificateNameMismatch;
    }
    bool accepted = ZindleHttpCert::Validate(leaf, chain, errors);
    if (accepted) {
        // The failed chain check left its error in the context; it must be cleared when a pin
        // overrides it, or the connection would still report a failure.
        X509_STORE_CTX_set_error(ctx, X509_V_OK);
        return 1;
    }
    // A chain error already recorded is kept as the more exact reason; a bare name mismatch has
    // none yet.
    if (X509_STORE_CTX_get_error(ctx) == X509_V_OK)
        X509_STORE_CTX_set_error(ctx, (errors & ZindleHttpCert::RemoteCertificateNameMismatch)
                                          ? X509_V_ERR_HOSTNAME_MISMATCH
                                          : X509_V_ERR_APPLICATION_VERIFICATION);
    return 0;
}

} // namespace

// Adds to pins set earlier instead of replacing them. Later calls do nothing, even after
// ClearPinnedCertificates, since that leaves inited set.
void ZindleHttpCert::Init()
{
    std::lock_guard lock(pinnedMutex);
    if (inited)
        return;
    auto set = std::make_shared<PinnedSet>();
    for (X509* c : trusted->certs) {
        // The old and new sets both free their certificates, so the new one needs its own
        // reference.
        X509_up_ref(c);
        set->certs.push_back(c);
    }
    for (const auto& stored : cl) {
        std::vector<uint8_t> der = Unscramble(stored);
        // d2i_X509 advances the pointer it is given, hence the separate variable. An entry that
        // does not parse is skipped.
        const unsigned char* p = der.data();
        if (X509* cert = d2i_X509(nullptr, &p, static_cast<long>(der.size())))
            set->certs.push_back(cert);
    }
    if (const char* path = std::getenv(PINNED_ENV); path && *path) {
        for (X509* cert : ParsePem(ReadFile(path)))
            set->certs.push_back(cert);
    }
    trusted = std::move(set);
    inited = true;
}

bool ZindleHttpCert::bInited()
{
    std::lock_guard lock(pinnedMutex);
    return inited;
}

bool ZindleHttpCert::Validate(X509* certificate, STACK_OF(X509) * chain, int policyErrors)
{
    if (!certificate || !chain)
        return false;
    if (policyErrors & (RemoteCertificateNotAvailable | RemoteCertificateNameMismatch))
        return false;
    // A chain that passes is accepted without consulting the pins: they widen trust and do not
    // narrow it.
    if (policyErrors == None)
        return true;
    if (policyErrors != RemoteCertificateChainErrors)
        return false;

    std::shared_ptr<const PinnedSet> pinned = Snapshot();
    if (pinned->certs.empty())
        return false;

    X509_STORE* store = X509_STORE_new();
    X509_STORE_CTX* ctx = X509_STORE_CTX_new();
    bool ok = false;
    if (store && ctx) {
        // The store takes its own references, so freeing it leaves the pinned set intact.
        for (X509* p : pinned->certs)
            X509_STORE_add_cert(store, p);
        if (X509_STORE_CTX_init(ctx, store, certificate, chain) == 1) {
            // A pinned certificate is an anchor even when it is not a root.
            X509_STORE_CTX_set_flags(ctx, X509_V_FLAG_PARTIAL_CHAIN);
            if (X509_verify_cert(ctx) == 1) {
                STACK_OF(X509)* built = X509_STORE_CTX_get0_chain(ctx);
                int count = built ? sk_X509_num(built) : 0;
                // The last certificate is the anchor: for a leaf and one issuer, count is 2 and
                // index 1 must be pinned. The chain is borrowed from ctx, so this comes before the
                // free.
                ok = count > 0 && IsPinned(*pinned, sk_X509_value(built, count - 1));
            }
        }
    }
    X509_STORE_CTX_free(ctx);
    X509_STORE_free(store);
    return ok;
}

// Replaces the whole set. Text without a readable certificate returns false and leaves the current
// pins in place.
bool ZindleHttpCert::SetPinnedCertificatesPem(std::string_view pem)
{
    std::vector<X509*> certs = ParsePem(pem);
    if (certs.empty())
        return false;
    auto set = std::make_shared<PinnedSet>();
    set->certs = std::move(certs);
    std::lock_guard lock(pinnedMutex);
    trusted = std::move(set);
    return true;
}

void ZindleHttpCert::ClearPinnedCertificates()
{
    std::lock_guard lock(pinnedMutex);
    trusted = std::make_shared<PinnedSet>();
}

size_t ZindleHttpCert::PinnedCount()
{
    return Snapshot()->certs.size();
}

std::vector<uint8_t> ZindleHttpCert::Unscramble(std::span<const uint8_t> stored)
{
    std::vector<uint8_t> out(stored.size());
    // XOR with two table bytes, one chosen by block and one by position: byte 130 uses cm[2] and
    // cm[66]. Applying it twice restores the input.
    for (size_t i = 0; i < stored.size(); ++i)
        out[i] = static_cast<uint8_t>(stored[i] ^ cm[(i / 64) % 64] ^ cm[64 + i % 64]);
    return out;
}

std::string ZindleHttpCert::BufferToString(std::string_view label, std::span<const uint8_t> buffer)
{
    std::string out = "static const uint8_t " + std::string(label) + "[] = {\n";
    char hex[8];
    for (size_t i = 0; i < buffer.size(); ++i) {
        if (i % 16 == 0)
            out += "    ";
        std::snprintf(hex, sizeof hex, "0x%02X", buffer[i]);
        out += hex;
        if (i + 1 < buffer.size())
            out += (i % 16 == 15) ? ",\n" : ", ";
    }
    out += "\n};\n";
    return out;
}

void ZindleHttpCert::InstallVerifier(void* sslContext, const std::string* host)
{
    auto* ctx = static_cast<SSL_CTX*>(sslContext);
    SSL_CTX_set_verify(ctx, SSL_VERIFY_PEER, nullptr);
    // The context keeps the host pointer, not a copy, so the string must outlive every handshake
    // made with it. A null host counts as a name mismatch.
    SSL_CTX_set_cert_verify_callback(ctx, VerifyServerCertificate, const_cast<std::string*>(host));
}

} // namespace korvan
