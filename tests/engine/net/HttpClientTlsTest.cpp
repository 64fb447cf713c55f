// TLS against a local server with its own certificate: verification stays
// on, so the client accepts the server only with that certificate as its CA.
#include <gtest/gtest.h>
#include <httplib.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <cstdio>
#include <thread>

#include "engine/net/HttpClient.h"
#include "tests/testkit/TestApp.h"

using namespace engine;

namespace {

// Writes a fresh self-signed certificate for 127.0.0.1 and its key.
bool MakeCertificate(const std::string& certPath, const std::string& keyPath)
{
    EVP_PKEY* key = EVP_RSA_gen(2048);
    X509* cert = X509_new();
    if (!key || !cert)
        return false;
    // The field counts from zero, so 2 means version 3, the one that allows the extensions added
    // below.
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), 1);
    // Valid from a minute ago until an hour from now, so a small difference between clocks doesn't
    // matter.
    X509_gmtime_adj(X509_getm_notBefore(cert), -60);
    X509_gmtime_adj(X509_getm_notAfter(cert), 3600);
    X509_set_pubkey(cert, key);
    X509_NAME* name = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("127.0.0.1"), -1, -1, 0);
    // The issuer is the certificate's own subject, which makes it self-signed.
    X509_set_issuer_name(cert, name);
    X509V3_CTX ctx;
    X509V3_set_ctx_nodb(&ctx);
    X509V3_set_ctx(&ctx, cert, cert, nullptr, nullptr, 0);
    // The address has to be listed as an alternative name for the host check to match it, and
    // CA:TRUE lets the certificate stand as its own authority.
    for (auto [nid, value] : { std::pair { NID_subject_alt_name, "IP:127.0.0.1" }, std::pair { NID_basic_constraints, "critical,CA:TRUE" } }) {
        X509_EXTENSION* ext = X509V3_EXT_conf_nid(nullptr, &ctx, nid, value);
        X509_add_ext(cert, ext, -1);
        // X509_add_ext stores a copy, so this one is still ours to free.
        X509_EXTENSION_free(ext);
    }
    // Signing comes last because the signature covers all the fields set above.
    bool ok = X509_sign(cert, key, EVP_sha256()) > 0;
    FILE* c = std::fopen(certPath.c_str(), "w");
    FILE* k = std::fopen(keyPath.c_str(), "w");
    // Stops at the first failure, so nothing is written through a file that didn't open.
    ok = ok && c && k && PEM_write_X509(c, cert) && PEM_write_PrivateKey(k, key, nullptr, nullptr, 0, nullptr, nullptr);
    if (c)
        std::fclose(c);
    if (k)
        std::fclose(k);
    X509_free(cert);
    EVP_PKEY_free(key);
    return ok;
}

class HttpClientTlsTest : public testkit::EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        ASSERT_TRUE(MakeCertificate(dir.File("cert.pem"), dir.File("key.pem")));
        // Reads both files while it is constructed, so they must have been written by now.
        server = std::make_unique<httplib::SSLServer>(dir.File("cert.pem").c_str(), dir.File("key.pem").c_str());
        ASSERT_TRUE(server->is_valid());
        // One request for each connection, so every Fetch makes its own handshake and no check is
        // skipped by reusing a connection.
        server->set_keep_alive_max_count(1);
        server->Get("/hello", [](const httplib::Request&, httplib::Response& res) { res.set_content("secure", "text/plain"); });
        // Binding before the thread starts makes the port known here, and the system picks a free
        // one.
        port = server->bind_to_any_port("127.0.0.1");
        thread = std::thread([this] { server->listen_after_bind(); });
        while (!server->is_running())
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    void TearDown() override
    {
        // SetUp may have stopped early, so the server may be null and the thread never started.
        // Stopping comes before joining, because the thread returns only once listening ends.
        if (server)
            server->stop();
        if (thread.joinable())
            thread.join();
        EngineTest::TearDown();
    }
    HttpCall Fetch(const std::string& caFile)
    {
        auto request = HttpRequest::Get("https://127.0.0.1:" + std::to_string(port) + "/hello").Timeout(10);
        // When empty, the request names no CA of its own and the client's default applies.
        request.caFile = caFile;
        HttpCall call = HttpClient::Instance().Send(request);
        EXPECT_TRUE(backend.RunUntil([&] { return call.IsDone(); }, 60, 0.005));
        return call;
    }

    testkit::TempDir dir;
    std::unique_ptr<httplib::SSLServer> server;
    std::thread thread;
    int port = 0;
};

TEST_F(HttpClientTlsTest, TrustsTheNamedCertificateOnly)
{
    HttpCall trusted = Fetch(dir.File("cert.pem"));
    EXPECT_TRUE(trusted.Response().Ok()) << trusted.Response().error;
    EXPECT_EQ(trusted.Response().Text(), "secure");

    // The same server without its certificate named: the handshake fails, so there is no HTTP
    // answer and no body.
    HttpCall unknown = Fetch("");
    EXPECT_EQ(unknown.Response().result, eHttpResult::NetworkError);
    EXPECT_TRUE(unknown.Response().body.empty());

    HttpClient::Instance().SetDefaultCaFile(dir.File("cert.pem"));
    HttpCall byDefault = Fetch("");
    // Put back before the check, because the client is shared and the setting would reach later
    // tests.
    HttpClient::Instance().SetDefaultCaFile("");
    EXPECT_TRUE(byDefault.Response().Ok()) << byDefault.Response().error;
}

} // namespace
