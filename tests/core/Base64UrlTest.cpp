/*
 * Checks URL-safe Base64 in both directions and the decoding of the standard, padded alphabet.
 * Fixed vectors pin known results, while pseudo-random data is compared with an independent
 * encoding made by OpenSSL and then decoded back. The refusal lists show that malformed text gives
 * an empty optional instead of partial bytes.
 */
#include "core/Base64Url.h"

#include <gtest/gtest.h>

#include <openssl/evp.h>

#include <random>
#include <string>

using korvan::Base64Url;

namespace {

std::vector<uint8_t> Bytes(std::string_view s)
{
    return {s.begin(), s.end()};
}

// Standard Base64 through OpenSSL, turned into the URL-safe unpadded form.
std::string ReferenceUrl(const std::vector<uint8_t>& data)
{
    // OpenSSL writes four characters for each started group of three bytes and then a terminating
    // NUL, hence the extra one: 4 bytes need 4 * 2 + 1 = 9. The returned length leaves the NUL
    // out, so the resize drops it.
    std::string out(4 * ((data.size() + 2) / 3) + 1, '\0');
    int n = EVP_EncodeBlock(reinterpret_cast<unsigned char*>(out.data()), data.data(), static_cast<int>(data.size()));
    out.resize(static_cast<size_t>(n));
    for (char& c : out)
        c = c == '+' ? '-' : c == '/' ? '_' : c;
    while (!out.empty() && out.back() == '=')
        out.pop_back();
    return out;
}

TEST(Base64Url, Rfc4648Vectors)
{
    const std::pair<const char*, const char*> vectors[] = {
        {"", ""},         {"f", "Zg"},         {"fo", "Zm8"},         {"foo", "Zm9v"},
        {"foob", "Zm9vYg"}, {"fooba", "Zm9vYmE"}, {"foobar", "Zm9vYmFy"},
    };
    for (auto [plain, encoded] : vectors) {
        EXPECT_EQ(Base64Url::Encode(Bytes(plain)), encoded) << plain;
        EXPECT_EQ(Base64Url::Decode(encoded), Bytes(plain)) << encoded;
    }
}

// The bytes FB FF split into the six-bit values 62, 63 and 60, so both characters that differ
// between the alphabets appear in one short text.
TEST(Base64Url, UsesTheUrlAlphabetWithoutPadding)
{
    // Standard "+/8=" and "/+8=".
    EXPECT_EQ(Base64Url::Encode(std::vector<uint8_t>{0xFB, 0xFF}), "-_8");
    EXPECT_EQ(Base64Url::Encode(std::vector<uint8_t>{0xFF, 0xEF}), "_-8");
    // A 16-byte digest gives 22 characters.
    EXPECT_EQ(Base64Url::Encode(std::vector<uint8_t>(16, 0xFF)).size(), 22u);
    // Padding is never written but is accepted on input when it completes the group of four.
    EXPECT_EQ(Base64Url::Decode("Zg=="), Bytes("f"));
}

TEST(Base64Url, MatchesStandardBase64AndRoundTrips)
{
    // The fixed seed yields the same bytes on every run, so a failure can be repeated.
    std::mt19937 rng(1234);
    for (size_t len = 0; len < 70; ++len) {
        std::vector<uint8_t> data(len);
        for (auto& b : data)
            b = static_cast<uint8_t>(rng());
        std::string encoded = Base64Url::Encode(data);
        EXPECT_EQ(encoded, ReferenceUrl(data));
        EXPECT_EQ(encoded.find_first_of("+/="), std::string::npos);
        EXPECT_EQ(Base64Url::Decode(encoded), data);
    }
}

TEST(Base64Url, DecodeRefusesBadText)
{
    // One character left over cannot hold a byte, which rules out "Z" and "Zm9vY". "Zh" and "Zm9="
    // have a valid length but set bits beyond the last whole byte; the accepted spellings are "Zg"
    // and "Zm8=".
    for (const char* text : {"Z", "Zm9vY", "Zm+v", "Zm/v", "Zm9v!", "Zh", "Zm9="})
        EXPECT_FALSE(Base64Url::Decode(text).has_value()) << text;
}

} // namespace

TEST(Base64Url, StandardAlphabetWithItsFill)
{
    // The marker text keeps a refused input apart from one that decodes to no bytes, as the empty
    // string does below.
    auto text = [](const std::optional<std::vector<uint8_t>>& bytes) {
        return bytes ? std::string(bytes->begin(), bytes->end()) : std::string("<none>");
    };
    EXPECT_EQ(text(korvan::Base64Url::DecodeStandard("Zm9vYg==")), "foob");
    EXPECT_EQ(text(korvan::Base64Url::DecodeStandard("Zm9v\r\nYmFy")), "foobar"); // blanks between groups
    EXPECT_EQ(text(korvan::Base64Url::DecodeStandard("+/8=")), "\xfb\xff");
    EXPECT_EQ(text(korvan::Base64Url::DecodeStandard("")), "");
    // Here the fill is compulsory and exact: too little, too much or misplaced fill is refused, as
    // are the URL characters and stray bits in the last character.
    for (const char* refused : {"Zm9vYg", "Zm9vYg=", "Zm=9", "-_8=", "Zm9vYh==", "Zg==="})
        EXPECT_FALSE(korvan::Base64Url::DecodeStandard(refused)) << refused;
}
