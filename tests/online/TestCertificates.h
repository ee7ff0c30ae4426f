/*
 * Makes P-256 keys and X.509 certificates in memory with OpenSSL and writes certificates as PEM
 * text. A caller makes a key, then an authority certificate with no issuer, and passes that
 * certificate with its key to issue server certificates. Keys and certificates are owned by smart
 * pointers, and the functions borrow the raw pointers they are given.
 */
#pragma once

// Certificates made at test time: a private certificate authority and
// server certificates it issues, for TLS tests against a local server.

#include <memory>
#include <string>

#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace korvan::test {

struct KeyFree {
    void operator()(EVP_PKEY* k) const { EVP_PKEY_free(k); }
};
struct CertFree {
    void operator()(X509* c) const { X509_free(c); }
};
using KeyPtr = std::unique_ptr<EVP_PKEY, KeyFree>;
using CertPtr = std::unique_ptr<X509, CertFree>;

inline KeyPtr NewEcKey()
{
    return KeyPtr(EVP_EC_gen("P-256"));
}

inline void AddExtension(X509* cert, X509* issuer, int nid, const char* value)
{
    X509V3_CTX ctx;
    // X509V3_set_ctx leaves the database pointer as it was, so it is cleared here before the
    // context is used.
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, issuer, cert, nullptr, nullptr, 0);
    X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
    // The certificate stores its own copy, appended at the end by -1, so ext is still freed here.
    X509_add_ext(cert, ext, -1);
    X509_EXTENSION_free(ext);
}

// A certificate for `key` named `commonName`, signed by issuer (self-signed
// when issuer is null). altNames is a subjectAltName value such as
// "IP:127.0.0.1,DNS:localhost"; empty for a certificate authority.
inline CertPtr MakeCertificate(EVP_PKEY* key, const std::string& commonName, X509* issuer, EVP_PKEY* issuerKey,
                               const std::string& altNames, long serial, long validDays = 30)
{
    CertPtr cert(X509_new());
    X509* c = cert.get();
    // X.509 versions count from zero: 2 means version 3, the one that allows extensions.
    X509_set_version(c, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(c), serial);
    X509_gmtime_adj(X509_getm_notBefore(c), -3600);
    X509_gmtime_adj(X509_getm_notAfter(c), validDays * 24 * 3600);
    X509_set_pubkey(c, key);
    X509_NAME* name = X509_get_subject_name(c);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1,
                               0);
    // When self-signed, the issuer name is copied from the certificate's own subject, so the
    // subject must be filled in before this.
    X509* signer = issuer ? issuer : c;
    X509_set_issuer_name(c, X509_get_subject_name(signer));
    if (altNames.empty()) {
        AddExtension(c, signer, NID_basic_constraints, "critical,CA:TRUE");
        AddExtension(c, signer, NID_key_usage, "critical,keyCertSign,cRLSign");
    } else {
        AddExtension(c, signer, NID_basic_constraints, "CA:FALSE");
        AddExtension(c, signer, NID_subject_alt_name, altNames.c_str());
        AddExtension(c, signer, NID_ext_key_usage, "serverAuth");
    }
    // "hash" is computed from the public key already set on the certificate.
    AddExtension(c, signer, NID_subject_key_identifier, "hash");
    // The signature covers everything set above, so signing comes last.
    X509_sign(c, issuerKey ? issuerKey : key, EVP_sha256());
    return cert;
}

inline std::string ToPem(X509* cert)
{
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_X509(bio, cert);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // The data belongs to the BIO and has no terminating zero: copy it by length before BIO_free.
    std::string out(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

} // namespace korvan::test
