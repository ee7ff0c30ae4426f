/*
 * Releases a downloaded text only after the RSA signature in its header lines verifies over the
 * bytes that follow them. The string_view overload of GetVerifiedString walks the header, decodes
 * the signature and hands the remaining bytes to Verify; the other overloads end up in it. One
 * public key, guarded by keyMutex, serves all calls. It is loaded on first need from the PEM file
 * named in the environment or, failing that, rebuilt from the built-in table, and SetPublicKeyPem
 * and ResetPublicKey change it between calls.
 */
#include "online/ZindleKey.h"

#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/decoder.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>

#include "core/ZindleString.h"

namespace korvan {

// The shipped public key (its private half is held by the servers only).
const uint8_t ZindleKey::E = 0x11;
// Bytes i and 256 + i belong together, so a new key means rewriting both halves; ShippedParams
// relies on this layout.
const std::array<uint8_t, 512> ZindleKey::N = {
    0x7A, 0x25, 0xC8, 0x2A, 0x38, 0x52, 0x05, 0x6A, 0xF9, 0xBC, 0x92, 0x1B, 0x24, 0x0C, 0x90, 0xF0,
    0xD0, 0x36, 0x87, 0x53, 0x27, 0xFF, 0xA0, 0x06, 0xD3, 0x7A, 0x1F, 0x89, 0xDB, 0xD8, 0x85, 0x14,
    0xA1, 0xF9, 0xA2, 0x3F, 0x2D, 0xD3, 0x75, 0xA5, 0xE5, 0x9C, 0x83, 0x1C, 0xA2, 0xC8, 0xA9, 0xA2,
    0xD1, 0xBE, 0x2B, 0x12, 0xD7, 0x89, 0x31, 0xD5, 0x26, 0x79, 0x41, 0x7E, 0x81, 0x0F, 0xDD, 0xB5,
    0xAD, 0x64, 0x93, 0x47, 0xD8, 0xD5, 0x82, 0xBE, 0x88, 0xFD, 0x6F, 0xF2, 0x98, 0x54, 0x46, 0x4E,
    0x2A, 0xBB, 0x0F, 0x39, 0x1B, 0x58, 0x85, 0x5D, 0x59, 0x67, 0x69, 0xFF, 0x0A, 0x1B, 0x8E, 0x72,
    0xD2, 0xE8, 0x77, 0xD2, 0x82, 0x22, 0x24, 0x68, 0x46, 0x1B, 0x8C, 0xF5, 0x94, 0x5C, 0xC9, 0x04,
    0x6B, 0x6C, 0x77, 0x67, 0xED, 0x34, 0x36, 0x6B, 0x4A, 0x6C, 0xF8, 0xEE, 0x37, 0x6F, 0x0B, 0xF6,
    0x12, 0x2F, 0xD7, 0xB8, 0xB6, 0x03, 0x9F, 0x6E, 0x02, 0xE8, 0xB2, 0x26, 0x6C, 0xF0, 0xBE, 0xF9,
    0x5F, 0xA3, 0xAC, 0x57, 0xD4, 0x66, 0x66, 0x9E, 0x0E, 0x34, 0xBF, 0x4F, 0xA9, 0xB0, 0xAF, 0x14,
    0x76, 0x5E, 0x6C, 0xCB, 0x97, 0x5D, 0x9A, 0x8E, 0x2F, 0xF6, 0x61, 0x05, 0x83, 0x27, 0x0B, 0xA1,
    0x71, 0x7E, 0x1D, 0xAE, 0x7C, 0x69, 0x7A, 0x81, 0xFE, 0x06, 0x88, 0xE3, 0x44, 0x90, 0x4C, 0x30,
    0xB2, 0x6E, 0x8D, 0x80, 0x62, 0xD7, 0xEE, 0x71, 0xBF, 0x2D, 0xC8, 0x2A, 0xED, 0x2B, 0x43, 0x0E,
    0xEE, 0x03, 0x2D, 0x76, 0x07, 0x2E, 0x7D, 0xDC, 0x9A, 0x43, 0x9B, 0xA2, 0xC7, 0xB6, 0x36, 0x32,
    0x18, 0x70, 0xA5, 0xF2, 0x55, 0xFC, 0xA1, 0x0B, 0x6E, 0x17, 0x01, 0xD8, 0x45, 0x2F, 0x14, 0x86,
    0xAB, 0xBB, 0x46, 0xD5, 0x2B, 0xF0, 0x33, 0x5B, 0x07, 0x94, 0xE1, 0xE8, 0xAF, 0x2F, 0x74, 0xE4,
    0xA1, 0x44, 0x0D, 0x75, 0x56, 0xF3, 0x39, 0x78, 0x1E, 0x57, 0x4D, 0xF7, 0x61, 0xD3, 0xC9, 0x00,
    0x95, 0x28, 0x1A, 0x5A, 0x5B, 0xD0, 0xEA, 0xD2, 0x83, 0xE8, 0x57, 0x08, 0x05, 0xA5, 0xB2, 0x2F,
    0x98, 0x28, 0x4F, 0x25, 0xFA, 0xCE, 0x6F, 0x83, 0x91, 0x59, 0xBF, 0x3F, 0x66, 0x29, 0x54, 0xF8,
    0x93, 0x2E, 0xDD, 0x1F, 0xBD, 0x1C, 0xEE, 0x8C, 0xCC, 0xAE, 0x51, 0x79, 0xAA, 0xA5, 0x79, 0xEF,
    0xF6, 0x9C, 0xA8, 0xAD, 0x8F, 0x29, 0x24, 0x50, 0x10, 0xBC, 0xEA, 0x28, 0x8D, 0x56, 0x8B, 0x46,
    0xBE, 0xB3, 0xF1, 0x09, 0x1D, 0xDD, 0x4C, 0xB5, 0xBA, 0xFB, 0xDA, 0xB7, 0x7C, 0x7B, 0x56, 0xAB,
    0x5B, 0x65, 0x78, 0x2C, 0x9D, 0x44, 0x36, 0x7E, 0x51, 0x1A, 0xF6, 0x33, 0x98, 0x1B, 0x30, 0x95,
    0xA4, 0x4C, 0x58, 0x8D, 0xE2, 0x55, 0xEA, 0x14, 0x9E, 0x45, 0x16, 0xD1, 0x05, 0xC4, 0x7C, 0x97,
    0xC7, 0xAC, 0x18, 0x98, 0xDD, 0x46, 0x14, 0xBF, 0x91, 0x89, 0xB4, 0x94, 0x46, 0x28, 0xD3, 0x1C,
    0x9B, 0x6F, 0x28, 0x51, 0x7B, 0x8E, 0x40, 0x1C, 0xFE, 0x89, 0x97, 0x14, 0xE6, 0xF1, 0xF9, 0x50,
    0x67, 0x17, 0x54, 0x86, 0x95, 0xC7, 0x73, 0x7D, 0x89, 0x70, 0x18, 0x4C, 0x3F, 0xFE, 0xE2, 0x4E,
    0x46, 0xD0, 0x5D, 0x6E, 0x66, 0x5C, 0xAB, 0x91, 0x7A, 0x08, 0xAE, 0xB6, 0x0D, 0x98, 0x52, 0x61,
    0x75, 0xAA, 0xC7, 0x09, 0x64, 0x82, 0xBE, 0xB6, 0x76, 0x6E, 0x04, 0x4F, 0xCE, 0x6D, 0xF4, 0xDB,
    0x9F, 0xCD, 0x70, 0x28, 0x82, 0x9E, 0x27, 0x8B, 0x20, 0xD9, 0xE8, 0xC2, 0xEB, 0xB9, 0xA9, 0xAA,
    0x74, 0x0A, 0x48, 0xF4, 0x14, 0xEA, 0x9A, 0xD0, 0x06, 0x25, 0x59, 0x16, 0x83, 0xE7, 0xE8, 0xD3,
    0x6C, 0xDB, 0x52, 0x2A, 0xBD, 0x06, 0x9B, 0x05, 0xAB, 0xAE, 0x27, 0x84, 0x86, 0xE5, 0xE3, 0x1F,
};

namespace {

// Marks a line as part of the header. SIG_LINE begins with the same characters, so the signature
// line is a header line too, while a line such as "//sig-1:" is stepped over without being
// decoded.
constexpr std::string_view SIG_PREFIX = "//sig-";
constexpr std::string_view SIG_LINE = "//sig-0:";
constexpr const char* KEY_ENV = "KORVAN_SIGNING_PUBLIC_KEY";

struct PkeyDeleter {
    void operator()(EVP_PKEY* key) const { EVP_PKEY_free(key); }
};
using PkeyPtr = std::unique_ptr<EVP_PKEY, PkeyDeleter>;

// Guards activeKey and keyLoaded. Whoever uses the raw key pointer keeps the lock until done with
// it, because a key change frees the old key.
std::mutex keyMutex;
PkeyPtr activeKey;
// True once loading has been tried, even when it gave no key, so the file and the table are not
// read again for each check.
bool keyLoaded = false;

// The result -1 covers every character outside the alphabet, "=" included, which is how
// DecodeBase64 refuses fill in the middle of a text.
int Base64Value(char c)
{
    if (c >= 'A' && c <= 'Z')
        return c - 'A';
    if (c >= 'a' && c <= 'z')
        return c - 'a' + 26;
    if (c >= '0' && c <= '9')
        return c - '0' + 52;
    if (c == '+')
        return 62;
    if (c == '/')
        return 63;
    return -1;
}

// Standard Base64 with its "=" fill; blanks between groups are skipped.
std::optional<std::vector<uint8_t>> DecodeBase64(std::string_view text)
{
    std::string compact;
    compact.reserve(text.size());
    for (char c : text) {
        if (c == ' ' || c == '\t' || c == '\r' || c == '\n')
            continue;
        compact.push_back(c);
    }
    // Counted after the blanks are gone, so a wrapped value passes, while "QUI" without its "=" is
    // refused.
    if (compact.size() % 4 != 0)
        return std::nullopt;
    // Two is the most a group can have; a third "=" stays among the digits and fails in
    // Base64Value.
    size_t fill = 0;
    while (fill < 2 && fill < compact.size() && compact[compact.size() - 1 - fill] == '=')
        ++fill;
    std::vector<uint8_t> out;
    out.reserve(compact.size() / 4 * 3);
    // The low `bits` bits of acc wait for output; older bits that shift out at the top were
    // already written. For "TWE=", 19 and 22 make 1238 with 12 bits, giving 1238 >> 4 = 77 with 4
    // bits left; the 4 of "E" then makes 10 bits and gives 97, with two zero bits left over.
    uint32_t acc = 0;
    int bits = 0;
    for (size_t i = 0; i < compact.size() - fill; ++i) {
        int v = Base64Value(compact[i]);
        if (v < 0)
            return std::nullopt;
        acc = (acc << 6) | static_cast<uint32_t>(v);
        bits += 6;
        if (bits >= 8) {
            bits -= 8;
            out.push_back(static_cast<uint8_t>((acc >> bits) & 0xFF));
        }
    }
    // Leftover bits of the last group must be zero.
    if (bits > 0 && (acc & ((1u << bits) - 1)) != 0)
        return std::nullopt;
    return out;
}

// Builds an RSA public key from big-endian numbers. The caller owns the result, which is null when
// a step fails.
PkeyPtr KeyFromParams(const ZindleKey::Params& params)
{
    BIGNUM* n = BN_bin2bn(params.modulus.data(), static_cast<int>(params.modulus.size()), nullptr);
    BIGNUM* e = BN_bin2bn(params.exponent.data(), static_cast<int>(params.exponent.size()), nullptr);
    OSSL_PARAM_BLD* bld = OSSL_PARAM_BLD_new();
    OSSL_PARAM* built = nullptr;
    EVP_PKEY_CTX* ctx = nullptr;
    EVP_PKEY* key = nullptr;
    // Each step runs only if the ones before it succeeded, so after a failure the later pointers
    // are still null.
    if (n && e && bld && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_N, n)
        && OSSL_PARAM_BLD_push_BN(bld, OSSL_PKEY_PARAM_RSA_E, e) && (built = OSSL_PARAM_BLD_to_param(bld))
        && (ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr)) && EVP_PKEY_fromdata_init(ctx) > 0) {
        if (EVP_PKEY_fromdata(ctx, &key, EVP_PKEY_PUBLIC_KEY, built) <= 0)
            key = nullptr;
    }
    // These frees accept null, so one path serves success and failure. The numbers must live until
    // OSSL_PARAM_BLD_to_param has run, since the builder only refers to them; the finished key has
    // its own copies.
    EVP_PKEY_CTX_free(ctx);
    OSSL_PARAM_free(built);
    OSSL_PARAM_BLD_free(bld);
    BN_free(n);
    BN_free(e);
    return PkeyPtr(key);
}

// Joins the two table halves by XOR into a modulus of 256 bytes, which is 2048 bits, and gives the
// one-byte exponent as a vector of length one.
ZindleKey::Params ShippedParams()
{
    ZindleKey::Params params;
    params.exponent = {ZindleKey::E};
    params.modulus.resize(256);
    for (size_t i = 0; i < 256; ++i)
        params.modulus[i] = static_cast<uint8_t>(ZindleKey::N[i] ^ ZindleKey::N[256 + i]);
    return params;
}

// Accepts only an RSA public key in PEM form; anything else, an empty text included, gives null.
PkeyPtr KeyFromPem(std::string_view pem)
{
    EVP_PKEY* key = nullptr;
    OSSL_DECODER_CTX* dctx = OSSL_DECODER_CTX_new_for_pkey(&key, "PEM", nullptr, "RSA",
                                                          EVP_PKEY_PUBLIC_KEY, nullptr, nullptr);
    if (!dctx)
        return nullptr;
    // The decoder moves this pointer and lowers the length as it reads, so it gets local copies.
    const auto* data = reinterpret_cast<const unsigned char*>(pem.data());
    size_t len = pem.size();
    if (OSSL_DECODER_from_data(dctx, &data, &len) <= 0)
        key = nullptr;
    OSSL_DECODER_CTX_free(dctx);
    return PkeyPtr(key);
}

// The key in force; keyMutex held.
EVP_PKEY* ActiveKeyLocked()
{
    if (!keyLoaded) {
        // Set before the attempt, so a failed load is not repeated until ResetPublicKey clears the
        // flag.
        keyLoaded = true;
        if (const char* path = std::getenv(KEY_ENV); path && *path) {
            std::ifstream in(path, std::ios::binary);
            std::ostringstream pem;
            // A file that can't be opened leaves the text empty, which KeyFromPem turns into null,
            // and the built-in key is used instead.
            pem << in.rdbuf();
            activeKey = KeyFromPem(pem.str());
        }
        if (!activeKey)
            activeKey = KeyFromParams(ShippedParams());
    }
    return activeKey.get();
}

// Checks the signature over exactly these bytes, with SHA-256 and the PKCS #1 v1.5 padding that
// OpenSSL uses for RSA by default.
bool Verify(std::string_view content, const std::vector<uint8_t>& signature)
{
    // Held through the whole check, because SetPublicKeyPem on another thread would free the key
    // in use.
    std::lock_guard lock(keyMutex);
    EVP_PKEY* key = ActiveKeyLocked();
    if (!key || signature.empty())
        return false;
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    // EVP_DigestVerify gives 0 for a mismatch and may give a negative number for an error, so only
    // 1 counts as success.
    bool ok = md && EVP_DigestVerifyInit(md, nullptr, EVP_sha256(), nullptr, key) > 0
        && EVP_DigestVerify(md, signature.data(), signature.size(),
                            reinterpret_cast<const unsigned char*>(content.data()), content.size()) == 1;
    EVP_MD_CTX_free(md);
    return ok;
}

// OpenSSL allocates the number because bn starts as null; the caller must free it. Null means the
// key has no such value.
BIGNUM* GetBn(EVP_PKEY* key, const char* name)
{
    BIGNUM* bn = nullptr;
    EVP_PKEY_get_bn_param(key, name, &bn);
    return bn;
}

// Big-endian without leading zero bytes, the form that KeyFromParams reads back.
std::vector<uint8_t> BnBytes(const BIGNUM* bn)
{
    std::vector<uint8_t> out(static_cast<size_t>(BN_num_bytes(bn)));
    BN_bn2bin(bn, out.data());
    return out;
}

} // namespace

std::optional<std::string> ZindleKey::GetVerifiedString(const std::optional<std::string>& text)
{
    if (!text)
        return std::nullopt;
    return GetVerifiedString(std::string_view(*text));
}

std::optional<std::string> ZindleKey::GetVerifiedString(const std::string& text)
{
    return GetVerifiedString(std::string_view(text));
}

// Without this overload a string literal would convert equally well to the other three and the
// call would be ambiguous. It also keeps a null pointer away from string_view.
std::optional<std::string> ZindleKey::GetVerifiedString(const char* text)
{
    if (!text)
        return std::nullopt;
    return GetVerifiedString(std::string_view(text));
}

std::optional<std::string> ZindleKey::GetVerifiedString(std::string_view text)
{
    size_t position = 0;
    std::optional<std::vector<uint8_t>> signature;
    // The position never passes the end, since it moves to one past a line feed that was found, so
    // the subtraction can't wrap. The content itself must not begin with the header prefix, or its
    // first line would be taken as header.
    while (text.size() - position >= SIG_PREFIX.size()
           && ZindleString::Compare(text.substr(position, SIG_PREFIX.size()), SIG_PREFIX)) {
        size_t lineFeed = text.find('\n', position);
        if (lineFeed == std::string_view::npos)
            return std::nullopt;
        if (text.size() - position >= SIG_LINE.size()
            && ZindleString::Compare(text.substr(position, SIG_LINE.size()), SIG_LINE)) {
            // For "//sig-0:QUJD" the line feed is at 12, so the value has 12 - 0 - 8 = 4
            // characters.
            std::string_view value = text.substr(position + SIG_LINE.size(), lineFeed - position - SIG_LINE.size());
            if (!value.empty() && value.back() == '\r')
                value.remove_suffix(1);
            // The last signature line counts; one that does not decode spoils the text.
            signature = DecodeBase64(value);
            if (!signature)
                return std::nullopt;
        }
        position = lineFeed + 1;
    }
    if (!signature)
        return std::nullopt;
    // Byte for byte as received; converting line ends before this point would break the signature.
    std::string_view content = text.substr(position);
    if (!Verify(content, *signature))
        return std::nullopt;
    return std::string(content);
}

// Both fields stay empty when there is no key or either number can't be read, so a caller never
// sees half a key.
ZindleKey::Params ZindleKey::GetParams()
{
    std::lock_guard lock(keyMutex);
    EVP_PKEY* key = ActiveKeyLocked();
    Params params;
    if (!key)
        return params;
    BIGNUM* n = GetBn(key, OSSL_PKEY_PARAM_RSA_N);
    BIGNUM* e = GetBn(key, OSSL_PKEY_PARAM_RSA_E);
    if (n && e) {
        params.modulus = BnBytes(n);
        params.exponent = BnBytes(e);
    }
    BN_free(n);
    BN_free(e);
    return params;
}

bool ZindleKey::SetPublicKeyPem(std::string_view pem)
{
    // Parsed before the lock is taken and before anything changes, so a bad PEM leaves the key in
    // force as it was.
    PkeyPtr key = KeyFromPem(pem);
    if (!key)
        return false;
    std::lock_guard lock(keyMutex);
    activeKey = std::move(key);
    // Keeps ActiveKeyLocked from replacing this key with the one from the environment or the
    // table.
    keyLoaded = true;
    return true;
}

// Only forgets the key; the next check or GetParams call loads it again.
void ZindleKey::ResetPublicKey()
{
    std::lock_guard lock(keyMutex);
    activeKey.reset();
    keyLoaded = false;
}

} // namespace korvan
