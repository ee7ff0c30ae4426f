/*
 * Signs texts with RSA keys generated for the run and checks what ZindleKey::GetVerifiedString
 * makes of them: the content when the signature holds, nothing otherwise. The fixture puts its
 * first public key in force before each test and resets it afterwards, because that key is static
 * state shared by the whole process. Most tests take apart the output of TextSigner::Sign and put
 * it together again in damaged or reordered form, and one recovers the raw signature with OpenSSL
 * to pin its format. The last test works on key files in a temporary folder, outside the fixture.
 */
#include "online/ZindleKey.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include <unistd.h>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/sha.h>

#include "sign/TextSigner.h"

using korvan::TextSigner;
using korvan::ZindleKey;

namespace {

class ZindleKeyTest : public ::testing::Test {
protected:
    // Generating RSA keys is slow, so both pairs are made once for the suite and the tests only
    // read them.
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(TextSigner::GenerateKeyPem(privatePem_, publicPem_));
        ASSERT_TRUE(TextSigner::GenerateKeyPem(otherPrivatePem_, otherPublicPem_));
    }
    void SetUp() override { ASSERT_TRUE(ZindleKey::SetPublicKeyPem(publicPem_)); }
    void TearDown() override { ZindleKey::ResetPublicKey(); }

    // The default key matches the public key that SetUp puts in force, so a text signed without a
    // second argument is expected to verify.
    static std::string Sign(const std::string& content, const std::string& key = privatePem_)
    {
        return TextSigner::Sign(content, key).value();
    }
    // The signature line of a signed text, with its line feed.
    static std::string SignatureLine(const std::string& content)
    {
        std::string s = Sign(content);
        // find gives the index of the first line feed, and + 1 keeps it, so callers can join
        // header lines and content without adding a separator.
        return s.substr(0, s.find('\n') + 1);
    }

    // Static, so that SetUpTestSuite can fill them before a fixture object exists. The other
    // public key is never put in force, which is why a signature by its private key has to fail.
    static inline std::string privatePem_, publicPem_, otherPrivatePem_, otherPublicPem_;
};

} // namespace

TEST_F(ZindleKeyTest, GoodSignatureGivesTheContent)
{
    const std::string content = "{\"uri\":\"http://127.0.0.1/master.json\"}\n";
    EXPECT_EQ(ZindleKey::GetVerifiedString(Sign(content)), content);
    // The signature covers exactly the characters after the header lines.
    EXPECT_FALSE(ZindleKey::GetVerifiedString(Sign(content) + " "));
}

// The envelope holds a plain RSA PKCS #1 v1.5 signature over the SHA-256 of
// the content: recovering it with the public key gives the padded DigestInfo.
TEST_F(ZindleKeyTest, SignatureIsPkcs1Sha256OverTheContent)
{
    const std::string content = "{\"k\":\"v\"}\n";
    std::string text = Sign(content);
    ASSERT_EQ(text.rfind("//sig-0:", 0), 0u);
    // The prefix "//sig-0:" is 8 characters long, so the Base64 runs from index 8 up to the line
    // feed.
    std::string base64 = text.substr(8, text.find('\n') - 8);
    std::vector<unsigned char> signature(base64.size());
    int n = EVP_DecodeBlock(signature.data(), reinterpret_cast<const unsigned char*>(base64.data()),
                            static_cast<int>(base64.size()));
    ASSERT_GT(n, 0);
    // EVP_DecodeBlock counts the padding as decoded zero bytes, so one byte is taken off for each
    // '='. A 256-byte signature is 344 characters ending in "==": they decode to 258 bytes, and
    // 258 - 2 = 256.
    size_t fill = std::count(base64.end() - 2, base64.end(), '=');
    signature.resize(static_cast<size_t>(n) - fill);
    ASSERT_EQ(signature.size(), 256u);

    // The BIO reads straight from publicPem_ without copying it, so freeing the BIO leaves the
    // string as it was.
    BIO* bio = BIO_new_mem_buf(publicPem_.data(), static_cast<int>(publicPem_.size()));
    EVP_PKEY* key = PEM_read_bio_PUBKEY(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    ASSERT_TRUE(key);
    EVP_PKEY_CTX* ctx = EVP_PKEY_CTX_new(key, nullptr);
    ASSERT_TRUE(ctx);
    std::vector<unsigned char> recovered(256);
    size_t length = recovered.size();
    // RSA_NO_PADDING returns the whole block with its padding in place; PKCS #1 padding would
    // strip the very bytes compared below. The result is kept in ok and asserted after both
    // objects are freed, since a failed ASSERT leaves the test at once.
    bool ok = EVP_PKEY_verify_recover_init(ctx) > 0 && EVP_PKEY_CTX_set_rsa_padding(ctx, RSA_NO_PADDING) > 0
        && EVP_PKEY_verify_recover(ctx, recovered.data(), &length, signature.data(), signature.size()) > 0;
    EVP_PKEY_CTX_free(ctx);
    EVP_PKEY_free(key);
    ASSERT_TRUE(ok);
    ASSERT_EQ(length, 256u);

    // 00 01 FF..FF 00, the DER DigestInfo prefix of SHA-256, the digest.
    static const unsigned char PREFIX[] = {0x30, 0x31, 0x30, 0x0d, 0x06, 0x09, 0x60, 0x86, 0x48, 0x01,
                                           0x65, 0x03, 0x04, 0x02, 0x01, 0x05, 0x00, 0x04, 0x20};
    unsigned char digest[32];
    SHA256(reinterpret_cast<const unsigned char*>(content.data()), content.size(), digest);
    // Starting from all FF leaves only the fixed parts to write. The tail is 19 + 32 = 51 bytes,
    // so the zero separator lands at index 204, the prefix at 205 to 223 and the digest at 224 to
    // 255.
    std::vector<unsigned char> expected(256, 0xFF);
    expected[0] = 0x00;
    expected[1] = 0x01;
    size_t tail = sizeof PREFIX + sizeof digest;
    expected[256 - tail - 1] = 0x00;
    std::copy(std::begin(PREFIX), std::end(PREFIX), expected.end() - static_cast<long>(tail));
    std::copy(std::begin(digest), std::end(digest), expected.end() - 32);
    EXPECT_EQ(recovered, expected);
}

TEST_F(ZindleKeyTest, CarriageReturnLineEndsVerifyTheSame)
{
    const std::string content = "{\"a\":1}\r\n";
    std::string line = SignatureLine(content);
    // Only the header's line end changes after signing. The carriage return inside the content is
    // covered by the signature and has to come back with it.
    std::string crlf = line.substr(0, line.size() - 1) + "\r\n" + content;
    EXPECT_EQ(ZindleKey::GetVerifiedString(crlf), content);
}

TEST_F(ZindleKeyTest, OtherHeaderLinesAreSkipped)
{
    const std::string content = "{\"a\":1}";
    std::string text = "//sig-1:anything\n" + SignatureLine(content) + "//sig-x\n" + content;
    EXPECT_EQ(ZindleKey::GetVerifiedString(text), content);
}

TEST_F(ZindleKeyTest, FailuresGiveNothing)
{
    const std::string content = "{\"a\":1}";
    std::string good = Sign(content);
    std::string tampered = good;
    // The last character is the content's closing brace, so the header stays intact and only a
    // signed character changes.
    tampered.back() = '2';
    std::string line = SignatureLine(content);
    std::string badBase64 = "//sig-0:@@@@\n" + content;
    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
    // The last case opens with a valid signature line: a later "//sig-0:" line that fails to
    // decode must void it, not be passed over like the "//sig-1:" line in the test above.
    const Case cases[] = {
        {"no text", std::nullopt},
        {"no header", content},
        {"tampered content", tampered},
        {"header without line feed", std::string("//sig-0:") + "AAAA"},
        {"bad base64", badBase64},
        {"signed by another key", Sign(content, otherPrivatePem_)},
        {"shorter than a header prefix", std::string("//sig")},
        {"empty", std::string()},
        {"a later line that does not decode", line + "//sig-0:#\n" + content},
    };
    for (const Case& c : cases)
        EXPECT_FALSE(ZindleKey::GetVerifiedString(c.text)) << c.name;
}

TEST_F(ZindleKeyTest, TheLastSignatureLineCounts)
{
    const std::string content = "{\"a\":1}";
    // This line is a genuine signature by the key in force, but over another text. It is harmless
    // before the right line and fatal after it, so one matching line among several is not enough.
    std::string wrong = TextSigner::Sign("other", privatePem_).value();
    wrong = wrong.substr(0, wrong.find('\n') + 1);
    EXPECT_EQ(ZindleKey::GetVerifiedString(wrong + SignatureLine(content) + content), content);
    EXPECT_FALSE(ZindleKey::GetVerifiedString(SignatureLine(content) + wrong + content));
}

TEST_F(ZindleKeyTest, ShippedKeyIsBuiltFromItsTwoHalves)
{
    // SetUp has installed the test key, so it is dropped first to bring back the built-in one.
    ZindleKey::ResetPublicKey();
    ZindleKey::Params params = ZindleKey::GetParams();
    ASSERT_EQ(params.modulus.size(), 256u);
    EXPECT_EQ(params.exponent, std::vector<uint8_t>{ZindleKey::E});
    // Modulus byte i is the XOR of entries i and 256 + i of N, so byte 0 comes from N[0] and
    // N[256].
    for (size_t i = 0; i < 256; ++i)
        ASSERT_EQ(params.modulus[i], ZindleKey::N[i] ^ ZindleKey::N[256 + i]) << i;
    EXPECT_GE(params.modulus[0], 0x80); // a full 2048-bit modulus
    // A document signed with a key of ours does not pass the shipped key.
    EXPECT_FALSE(ZindleKey::GetVerifiedString(Sign("{}")));
}

TEST_F(ZindleKeyTest, BadKeySettingIsRefused)
{
    EXPECT_FALSE(ZindleKey::SetPublicKeyPem("not a key"));
    EXPECT_TRUE(ZindleKey::GetVerifiedString(Sign("{}"))); // the key in force is kept
}

// The signing tool's key files: the private one readable by its owner only,
// even when it replaces a file that was not.
TEST(TextSignerTest, PrivateKeyFileIsTheOwnersOnly)
{
    namespace fs = std::filesystem;
    fs::path folder = fs::temp_directory_path() / ("korvan-sign-" + std::to_string(::getpid()));
    fs::create_directories(folder);
    fs::path privatePath = folder / "private.pem";
    fs::path publicPath = folder / "public.pem";
    // The temporary stream closes at the end of the statement, so the file is complete before its
    // permissions are widened.
    std::ofstream(privatePath) << "old";
    fs::permissions(privatePath, fs::perms::owner_read | fs::perms::owner_write | fs::perms::group_read | fs::perms::others_read);

    std::string error;
    ASSERT_TRUE(TextSigner::GenerateKey(privatePath, publicPath, 17, &error)) << error;
    EXPECT_EQ(fs::status(privatePath).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
    auto read = [](const fs::path& p) {
        std::ifstream in(p);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    ASSERT_TRUE(ZindleKey::SetPublicKeyPem(read(publicPath)));
    EXPECT_EQ(ZindleKey::GetVerifiedString(TextSigner::Sign("{}", read(privatePath)).value()), "{}");
    ZindleKey::ResetPublicKey();
    // RSA needs an exponent with no factor in common with (p - 1)(q - 1). That product is even, so
    // 4 can have no private counterpart, while the 17 used above can.
    EXPECT_FALSE(TextSigner::GenerateKey(folder / "k1", folder / "k2", 4, &error)); // an even exponent
    fs::remove_all(folder);
}
