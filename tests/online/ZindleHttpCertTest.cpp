/*
 * Tests certificate pinning, both by direct calls to Validate and over real TLS connections to
 * local servers. TestPki issues the certificates, and each TlsServer presents one of them from its
 * own thread on a free port. A test pins certificates with SetPinnedCertificatesPem, then calls
 * Validate or uses Fetch, which pumps until the response handler has run. The pinned set is static
 * and outlives a test, so the fixture clears it in TearDown.
 */
#include "online/ZindleHttpCert.h"

#include <gtest/gtest.h>

#include <thread>

#include <httplib.h>

#include "OnlineTestSupport.h"
#include "TestCertificates.h"
#include "online/ZindleHttp.h"

using namespace korvan;
using korvan::test::OnlineTest;

namespace {

// A private authority, a server certificate for 127.0.0.1 and one for
// another host name, all issued at test time.
struct TestPki {
    // Members are initialised in the order they are declared, so a key and its authority must
    // stand before the certificates issued with them. The serial numbers differ because an issuer
    // must not use one twice.
    test::KeyPtr caKey = test::NewEcKey();
    test::CertPtr ca = test::MakeCertificate(caKey.get(), "Korvan Test CA", nullptr, nullptr, "", 1);
    test::KeyPtr otherCaKey = test::NewEcKey();
    test::CertPtr otherCa = test::MakeCertificate(otherCaKey.get(), "Other CA", nullptr, nullptr, "", 2);
    test::KeyPtr serverKey = test::NewEcKey();
    test::CertPtr server =
        test::MakeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), "IP:127.0.0.1,DNS:localhost", 3);
    // The server certificates share serverKey, so a test can change which names are certified
    // without changing the key.
    test::CertPtr wrongHost =
        test::MakeCertificate(serverKey.get(), "other.example", ca.get(), caKey.get(), "DNS:other.example", 4);
    test::CertPtr localhostOnly =
        test::MakeCertificate(serverKey.get(), "localhost", ca.get(), caKey.get(), "DNS:localhost", 5);
    test::CertPtr ipOnly = test::MakeCertificate(serverKey.get(), "127.0.0.1", ca.get(), caKey.get(), "IP:127.0.0.1", 6);
};

class TlsServer {
public:
    TlsServer(X509* cert, EVP_PKEY* key) : server_(cert, key)
    {
        server_.Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("tls", "text/plain"); });
        // To the same server under another host name.
        server_.Get("/to-ip", [this](const httplib::Request&, httplib::Response& res) {
            // port_ is read when the request arrives, by which time the constructor has stored the
            // bound port.
            res.set_redirect("https://127.0.0.1:" + std::to_string(port_) + "/hello", 302);
        });
        // To another server: /to-port/<port>.
        server_.Get(R"(/to-port/(\d+))", [](const httplib::Request& req, httplib::Response& res) {
            res.set_redirect("https://127.0.0.1:" + std::string(req.matches[1]) + "/hello", 302);
        });
        // Binding here, before the thread starts, makes port_ known to the constructor and leaves
        // only the accept loop to the thread.
        port_ = server_.bind_to_any_port("127.0.0.1");
        thread_ = std::thread([this] { server_.listen_after_bind(); });
        // stop() acts only on a running server. Without this wait, a server destroyed at once
        // could miss its stop and leave join() waiting forever.
        while (!server_.is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    ~TlsServer()
    {
        // stop() makes listen_after_bind return. It must come before join(), and the thread must
        // be joined before its destructor runs.
        server_.stop();
        thread_.join();
    }
    std::string Url() const { return "https://127.0.0.1:" + std::to_string(port_) + "/hello"; }
    int Port() const { return port_; }
    // Reaches the same server as Url(), but the certificate is then checked against localhost
    // instead of 127.0.0.1.
    std::string LocalhostUrl(const std::string& path) const { return "https://localhost:" + std::to_string(port_) + path; }

private:
    httplib::SSLServer server_;
    int port_ = 0;
    std::thread thread_;
};

// The stack only borrows the certificates: they must outlive it, and the caller frees it with
// sk_X509_free, which leaves its elements alone.
STACK_OF(X509) * ChainOf(std::initializer_list<X509*> certs)
{
    STACK_OF(X509)* chain = sk_X509_new_null();
    for (X509* c : certs)
        sk_X509_push(chain, c);
    return chain;
}

class ZindleHttpCertTest : public OnlineTest {
protected:
    void TearDown() override
    {
        ZindleHttpCert::ClearPinnedCertificates();
        OnlineTest::TearDown();
    }
    std::shared_ptr<ZindleHttp> Fetch(const std::string& uri)
    {
        auto http = ZindleHttp::Request("GET", uri, std::nullopt);
        // The handler refers to this local, which works because Pump returns only after the
        // handler has run or the wait has failed.
        bool done = false;
        http->onResponse = [&](ZindleHttp&) { done = true; };
        EXPECT_TRUE(test::Pump([&] { return done; }));
        return http;
    }
    TestPki pki_;
};

} // namespace

TEST_F(ZindleHttpCertTest, PolicyDecisions)
{
    ASSERT_TRUE(ZindleHttpCert::SetPinnedCertificatesPem(test::ToPem(pki_.ca.get())));
    // The chain holds the server certificate alone. The authority that signed it has to come from
    // the pinned set.
    STACK_OF(X509)* chain = ChainOf({pki_.server.get()});
    using P = ZindleHttpCert::PolicyErrors;
    EXPECT_TRUE(ZindleHttpCert::Validate(pki_.server.get(), chain, P::None));
    // An unknown authority is the error that pinning makes up for, so it is accepted here. A name
    // mismatch is refused, alone or combined with a chain error.
    EXPECT_TRUE(ZindleHttpCert::Validate(pki_.server.get(), chain, P::RemoteCertificateChainErrors));
    EXPECT_FALSE(ZindleHttpCert::Validate(pki_.server.get(), chain, P::RemoteCertificateNameMismatch));
    EXPECT_FALSE(ZindleHttpCert::Validate(pki_.server.get(), chain,
                                          P::RemoteCertificateNameMismatch | P::RemoteCertificateChainErrors));
    EXPECT_FALSE(ZindleHttpCert::Validate(pki_.server.get(), chain, P::RemoteCertificateNotAvailable));
    // A missing certificate or chain is refused even when no policy error is reported.
    EXPECT_FALSE(ZindleHttpCert::Validate(nullptr, chain, P::None));
    EXPECT_FALSE(ZindleHttpCert::Validate(pki_.server.get(), nullptr, P::None));

    // A chain that does not end in a pinned certificate is refused.
    ASSERT_TRUE(ZindleHttpCert::SetPinnedCertificatesPem(test::ToPem(pki_.otherCa.get())));
    // Pinning again replaces the earlier set: the first authority, accepted above, no longer
    // counts.
    EXPECT_FALSE(ZindleHttpCert::Validate(pki_.server.get(), chain, P::RemoteCertificateChainErrors));
    ZindleHttpCert::ClearPinnedCertificates();
    EXPECT_FALSE(ZindleHttpCert::Validate(pki_.server.get(), chain, P::RemoteCertificateChainErrors));
    // Frees the stack only; the certificate in it still belongs to pki_.
    sk_X509_free(chain);
}

TEST_F(ZindleHttpCertTest, PinnedAuthorityIsTrustedForItsHost)
{
    TlsServer server(pki_.server.get(), pki_.serverKey.get());

    // Nothing is pinned yet, so a certificate from the private authority fails.
    auto untrusted = Fetch(server.Url());
    EXPECT_TRUE(untrusted->errorMessage);
    EXPECT_NE(untrusted->webException, 0);
    EXPECT_FALSE(untrusted->text);

    ASSERT_TRUE(ZindleHttpCert::SetPinnedCertificatesPem(test::ToPem(pki_.ca.get())));
    auto trusted = Fetch(server.Url());
    EXPECT_FALSE(trusted->errorMessage) << trusted->errorMessage.value_or("");
    EXPECT_EQ(trusted->text.value_or(""), "tls");
}

TEST_F(ZindleHttpCertTest, HostMismatchIsRejectedEvenWhenPinned)
{
    // Both the authority and the server's own certificate are pinned, from two PEM blocks in one
    // text, so the name is the only ground left for refusal.
    ASSERT_TRUE(ZindleHttpCert::SetPinnedCertificatesPem(test::ToPem(pki_.ca.get()) + test::ToPem(pki_.wrongHost.get())));
    TlsServer server(pki_.wrongHost.get(), pki_.serverKey.get());
    auto http = Fetch(server.Url());
    EXPECT_TRUE(http->errorMessage);
    EXPECT_EQ(http->webException, WebExceptionStatus::TrustFailure) << http->errorMessage.value_or("");
    EXPECT_FALSE(http->text);
}

TEST_F(ZindleHttpCertTest, RedirectedConnectionIsCheckedAgainstItsNewHost)
{
    ASSERT_TRUE(ZindleHttpCert::SetPinnedCertificatesPem(test::ToPem(pki_.ca.get())));
    TlsServer server(pki_.localhostOnly.get(), pki_.serverKey.get());
    // Proves that this certificate works for localhost, so that the failure below can only come
    // from the redirection.
    auto direct = Fetch(server.LocalhostUrl("/hello"));
    ASSERT_EQ(direct->text.value_or(""), "tls") << direct->errorMessage.value_or("");
    // The certificate names localhost only: the redirected connection to
    // 127.0.0.1 must fail.
    auto redirected = Fetch(server.LocalhostUrl("/to-ip"));
    EXPECT_TRUE(redirected->errorMessage);
    EXPECT_FALSE(redirected->text);

    // A redirection to a server whose certificate names only the new host
    // succeeds: its certificate is not checked against the first host.
    TlsServer ipOnly(pki_.ipOnly.get(), pki_.serverKey.get());
    // The second certificate does not name localhost, so this would fail if the first host were
    // still the one compared.
    auto moved = Fetch(server.LocalhostUrl("/to-port/" + std::to_string(ipOnly.Port())));
    EXPECT_FALSE(moved->errorMessage) << moved->errorMessage.value_or("");
    EXPECT_EQ(moved->text.value_or(""), "tls");
}

TEST(ZindleHttpCertStatic, UnscrambleAndBufferText)
{
    std::vector<uint8_t> plain(300);
    // The cast keeps the low eight bits: index 37 gives 259, stored as 3.
    for (size_t i = 0; i < plain.size(); ++i)
        plain[i] = static_cast<uint8_t>(i * 7);
    std::vector<uint8_t> stored = ZindleHttpCert::Unscramble(plain);
    EXPECT_NE(stored, plain);
    // Applying the same XOR twice restores the input, so one function both scrambles and
    // unscrambles.
    EXPECT_EQ(ZindleHttpCert::Unscramble(stored), plain);
    // Byte 65 is mixed with two entries of cm, at indexes 1 and 65.
    EXPECT_EQ(stored[65], plain[65] ^ ZindleHttpCert::cm[1] ^ ZindleHttpCert::cm[64 + 1]);

    // With 17 bytes the last one stands alone on the final row, which shows both the line break
    // and the missing comma after the last value.
    std::vector<uint8_t> bytes(17, 0xAB);
    bytes[0] = 0x01;
    std::string text = ZindleHttpCert::BufferToString("table", bytes);
    EXPECT_EQ(text.find("static const uint8_t table[] = {\n    0x01, 0xAB"), 0u);
    EXPECT_NE(text.find("0xAB,\n    0xAB\n};"), std::string::npos);
    EXPECT_FALSE(ZindleHttpCert::SetPinnedCertificatesPem("no certificate here"));
}
