#include "online/ZindleKey.h"

#include <gtest/gtest.h>

#include "sign/TextSigner.h"

using korvan::TextSigner;
using korvan::ZindleKey;

namespace {

class ZindleKeyTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        ASSERT_TRUE(TextSigner::GenerateKeyPem(privatePem_, publicPem_));
        ASSERT_TRUE(TextSigner::GenerateKeyPem(otherPrivatePem_, otherPublicPem_));
    }
    void SetUp() override { ASSERT_TRUE(ZindleKey::SetPublicKeyPem(publicPem_)); }
    void TearDown() override { ZindleKey::ResetPublicKey(); }

    static std::string Sign(const std::string& content, const std::string& key = privatePem_)
    {
        return TextSigner::Sign(content, key).value();
    }
    // The signature line of a signed text, with its line feed.
    static std::string SignatureLine(const std::string& content)
    {
        std::string s = Sign(content);
        return s.substr(0, s.find('\n') + 1);
    }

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

TEST_F(ZindleKeyTest, CarriageReturnLineEndsVerifyTheSame)
{
    const std::string content = "{\"a\":1}\r\n";
    std::string line = SignatureLine(content);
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
    tampered.back() = '2';
    std::string line = SignatureLine(content);
    std::string badBase64 = "//sig-0:@@@@\n" + content;
    struct Case {
        const char* name;
        std::optional<std::string> text;
    };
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
    std::string wrong = TextSigner::Sign("other", privatePem_).value();
    wrong = wrong.substr(0, wrong.find('\n') + 1);
    EXPECT_EQ(ZindleKey::GetVerifiedString(wrong + SignatureLine(content) + content), content);
    EXPECT_FALSE(ZindleKey::GetVerifiedString(SignatureLine(content) + wrong + content));
}

TEST_F(ZindleKeyTest, ShippedKeyIsBuiltFromItsTwoHalves)
{
    ZindleKey::ResetPublicKey();
    ZindleKey::Params params = ZindleKey::GetParams();
    ASSERT_EQ(params.modulus.size(), 256u);
    EXPECT_EQ(params.exponent, std::vector<uint8_t>{ZindleKey::E});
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
