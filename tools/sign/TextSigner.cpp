/*
 * Signs text with an RSA key and makes the key pairs for it, through OpenSSL's EVP interface. Sign
 * strips old header lines, signs the remaining bytes and puts one new header before them.
 * GenerateKey writes to disk the PEM texts that GenerateKeyPem builds from a fresh key. OpenSSL
 * objects are raw pointers here, so each path has to free what it made.
 */
#include "sign/TextSigner.h"

#include <fstream>
#include <vector>

#include <sys/stat.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>

namespace korvan {

namespace {

std::string Base64(const std::vector<unsigned char>& data)
{
    // Four characters for each started group of 3 bytes, plus the closing zero EVP_EncodeBlock
    // writes: a 256-byte signature needs 344 + 1. The returned count leaves out that zero. No line
    // breaks are added, so the header stays one line.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    return out;
}

void SetError(std::string* error, std::string text)
{
    if (error)
        *error = std::move(text);
}

// Returns a key the caller must free, or null on failure. An even exponent cannot work for RSA, as
// it shares the factor 2 with (p-1)(q-1).
EVP_PKEY* NewKey(unsigned exponent)
{
    if (exponent < 3 || exponent % 2 == 0)
        return nullptr;
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr);
    EVP_PKEY* key = nullptr;
    BIGNUM* e = BN_new();
    if (ctx && e && BN_set_word(e, exponent) && EVP_PKEY_keygen_init(ctx) > 0
        && EVP_PKEY_CTX_set_rsa_keygen_bits(ctx, 2048) > 0 && EVP_PKEY_CTX_set1_rsa_keygen_pubexp(ctx, e) > 0) {
        if (EVP_PKEY_keygen(ctx, &key) <= 0)
            key = nullptr;
    }
    // The set1 call copied the number, so it is freed here on success too; both free calls accept
    // null.
    BN_free(e);
    EVP_PKEY_CTX_free(ctx);
    return key;
}

// Without a cipher or passphrase the private key is written unencrypted. Failure gives an empty
// string, which GenerateKeyPem tests for.
std::string ToPem(EVP_PKEY* key, bool privatePart)
{
    BIO* bio = BIO_new(BIO_s_mem());
    bool ok = privatePart ? PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr)
                          : PEM_write_bio_PUBKEY(bio, key);
    std::string out;
    if (ok) {
        char* data = nullptr;
        long n = BIO_get_mem_data(bio, &data);
        // The bytes belong to the BIO, so they are copied before it is freed.
        out.assign(data, static_cast<size_t>(n));
    }
    BIO_free(bio);
    return out;
}

} // namespace

// "//sig-0:AA\n//sig-1:BB\nhi" gives "hi"; a header line with no line feed leaves nothing. The
// result points into the caller's text, which must outlive it.
std::string_view TextSigner::StripHeaders(std::string_view text)
{
    while (text.starts_with("//sig-")) {
        size_t lf = text.find('\n');
        if (lf == std::string_view::npos)
            return {};
        text.remove_prefix(lf + 1);
    }
    return text;
}

std::optional<std::string> TextSigner::Sign(std::string_view content, std::string_view privateKeyPem, std::string* error)
{
    // Stripped before signing, so signing a signed text again covers the content alone and headers
    // do not pile up.
    content = StripHeaders(content);
    BIO* bio = BIO_new_mem_buf(privateKeyPem.data(), static_cast<int>(privateKeyPem.size()));
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr) : nullptr;
    BIO_free(bio);
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        SetError(error, "not an RSA private key");
        return std::nullopt;
    }
    EVP_MD_CTX* md = EVP_MD_CTX_new();
    size_t length = 0;
    std::vector<unsigned char> signature;
    // The first EVP_DigestSign call has no buffer and only asks for the largest signature size;
    // the second signs and sets the real length, to which the vector is cut.
    bool ok = md && EVP_DigestSignInit(md, nullptr, EVP_sha256(), nullptr, key) > 0
        && EVP_DigestSign(md, nullptr, &length, reinterpret_cast<const unsigned char*>(content.data()), content.size()) > 0;
    if (ok) {
        signature.resize(length);
        ok = EVP_DigestSign(md, signature.data(), &length, reinterpret_cast<const unsigned char*>(content.data()),
                            content.size())
            > 0;
        signature.resize(length);
    }
    EVP_MD_CTX_free(md);
    EVP_PKEY_free(key);
    if (!ok) {
        SetError(error, "signing failed");
        return std::nullopt;
    }
    // The content follows byte for byte: even a changed line ending would no longer match the
    // signature.
    return "//sig-0:" + Base64(signature) + "\n" + std::string(content);
}

bool TextSigner::GenerateKeyPem(std::string& privatePem, std::string& publicPem, unsigned exponent)
{
    EVP_PKEY* key = NewKey(exponent);
    if (!key)
        return false;
    privatePem = ToPem(key, true);
    publicPem = ToPem(key, false);
    EVP_PKEY_free(key);
    return !privatePem.empty() && !publicPem.empty();
}

bool TextSigner::GenerateKey(const std::filesystem::path& privatePath, const std::filesystem::path& publicPath,
                             unsigned exponent, std::string* error)
{
    std::string privatePem, publicPem;
    if (!GenerateKeyPem(privatePem, publicPem, exponent)) {
        SetError(error, "key generation failed (the exponent must be odd and at least 3)");
        return false;
    }
    {
        // Created readable by the owner only, before anything is written.
        mode_t old = umask(077);
        std::ofstream out(privatePath, std::ios::binary | std::ios::trunc);
        // The mask belongs to the whole process, so it is put back right after the file is
        // created; 0666 under 077 gives 0600.
        umask(old);
        // A file that existed keeps its mode: make it the owner's only too.
        std::error_code ec;
        std::filesystem::permissions(privatePath, std::filesystem::perms::owner_read | std::filesystem::perms::owner_write,
                                     std::filesystem::perm_options::replace, ec);
        // The key is written only once the mode is known to be set; a failed permission change
        // stops here with the file still empty.
        if (!out || ec || !(out << privatePem)) {
            SetError(error, "cannot write " + privatePath.string());
            return false;
        }
    }
    std::ofstream pub(publicPath, std::ios::binary | std::ios::trunc);
    if (!pub || !(pub << publicPem)) {
        SetError(error, "cannot write " + publicPath.string());
        return false;
    }
    return true;
}

} // namespace korvan
