/*
 * Wraps OpenSSL's EVP interface for one RSA key: loading or generating it, decrypting Base64
 * ciphertext, and exporting either half as text. FromPem and Generate both hand the raw key to a
 * shared_ptr, so copies of the object share one key and the last one frees it. Encryption and
 * decryption each make a context per call and must agree on the PKCS#1 v1.5 padding.
 */
#include "server/RsaPrivateKey.h"

#include <openssl/bio.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>
#include <openssl/x509.h>

#include <vector>

#include "net/payload/Base64.h"

namespace server {

namespace {
// Takes over the caller's reference: after this the raw pointer must not be freed by hand.
std::shared_ptr<EVP_PKEY> Own(EVP_PKEY* key) { return std::shared_ptr<EVP_PKEY>(key, EVP_PKEY_free); }
struct CtxFree {
    void operator()(EVP_PKEY_CTX* c) const { EVP_PKEY_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_PKEY_CTX, CtxFree>;
}

engine::Result<RsaPrivateKey> RsaPrivateKey::FromPem(std::string_view pem)
{
    // The BIO reads straight from pem without copying it, so it must not outlive the view; the
    // parsed key does not depend on it and stays valid after BIO_free.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    if (!bio)
        return engine::Result<RsaPrivateKey>::Fail("out of memory");
    EVP_PKEY* key = PEM_read_bio_PrivateKey(bio, nullptr, nullptr, nullptr);
    BIO_free(bio);
    // PEM can hold other key kinds, such as EC, which parse well but cannot do this padding. Such
    // a key has no owner yet, hence the explicit free.
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        if (key)
            EVP_PKEY_free(key);
        return engine::Result<RsaPrivateKey>::Fail("not an RSA private key in PEM form");
    }
    RsaPrivateKey out;
    out.mKey = Own(key);
    return out;
}

engine::Result<RsaPrivateKey> RsaPrivateKey::Generate(int bits)
{
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (!key)
        return engine::Result<RsaPrivateKey>::Fail("RSA key generation failed");
    RsaPrivateKey out;
    out.mKey = Own(key);
    return out;
}

engine::Result<std::string> RsaPrivateKey::DecryptBase64(std::string_view base64) const
{
    auto cipher = Base64::Decode(base64);
    if (!cipher)
        return engine::Result<std::string>::Fail("not Base64");
    CtxPtr ctx(EVP_PKEY_CTX_new(mKey.get(), nullptr));
    if (!ctx || EVP_PKEY_decrypt_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return engine::Result<std::string>::Fail("RSA set-up failed");
    const auto& c = cipher.Value();
    size_t length = 0;
    // With a null output OpenSSL only reports a buffer size, an upper bound for the plain text:
    // 256 bytes for a 2048-bit key.
    if (EVP_PKEY_decrypt(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(c.data()), c.size()) <= 0)
        return engine::Result<std::string>::Fail("RSA decryption failed");
    std::string plain(length, '\0');
    if (EVP_PKEY_decrypt(ctx.get(), reinterpret_cast<unsigned char*>(plain.data()), &length,
            reinterpret_cast<const unsigned char*>(c.data()), c.size())
        <= 0)
        return engine::Result<std::string>::Fail("RSA decryption failed");
    // The second call set length to the real size, so a password of 8 bytes is cut from 256 to 8
    // instead of keeping zero bytes at its end.
    plain.resize(length);
    return plain;
}

std::string RsaPrivateKey::PrivatePem() const
{
    // No cipher or passphrase is passed, so the PEM text is unencrypted and the caller has to keep
    // it secret. FromPem reads it back.
    BIO* bio = BIO_new(BIO_s_mem());
    PEM_write_bio_PrivateKey(bio, mKey.get(), nullptr, nullptr, 0, nullptr, nullptr);
    char* data = nullptr;
    long n = BIO_get_mem_data(bio, &data);
    // data points into the BIO's own memory and has to be copied before BIO_free.
    std::string out(data, static_cast<size_t>(n));
    BIO_free(bio);
    return out;
}

std::string RsaPrivateKey::PublicKeyBase64() const
{
    unsigned char* der = nullptr;
    // With der null, i2d_PUBKEY allocates the buffer itself, so it must go back through
    // OPENSSL_free. A failure gives an empty string.
    int n = i2d_PUBKEY(mKey.get(), &der);
    if (n <= 0)
        return {};
    std::string out = Base64::Encode(std::string_view(reinterpret_cast<char*>(der), static_cast<size_t>(n)));
    OPENSSL_free(der);
    return out;
}

engine::Result<std::string> RsaPrivateKey::EncryptWithPublicKey(std::string_view publicKeyBase64, std::string_view text)
{
    auto der = Base64::Decode(publicKeyBase64);
    if (!der)
        return engine::Result<std::string>::Fail("public key is not Base64");
    // d2i_PUBKEY moves p past what it read, so it gets a pointer of its own.
    const unsigned char* p = reinterpret_cast<const unsigned char*>(der.Value().data());
    EVP_PKEY* raw = d2i_PUBKEY(nullptr, &p, static_cast<long>(der.Value().size()));
    if (!raw)
        return engine::Result<std::string>::Fail("not a SubjectPublicKeyInfo");
    auto key = Own(raw);
    CtxPtr ctx(EVP_PKEY_CTX_new(key.get(), nullptr));
    if (!ctx || EVP_PKEY_encrypt_init(ctx.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(ctx.get(), RSA_PKCS1_PADDING) <= 0)
        return engine::Result<std::string>::Fail("RSA set-up failed");
    size_t length = 0;
    if (EVP_PKEY_encrypt(ctx.get(), nullptr, &length, reinterpret_cast<const unsigned char*>(text.data()), text.size()) <= 0)
        return engine::Result<std::string>::Fail("text too long for the key");
    std::string out(length, '\0');
    // The padding takes at least 11 bytes, so a 2048-bit key fits 256 - 11 = 245 bytes of text. It
    // is random too: the same text gives different ciphertext each time.
    if (EVP_PKEY_encrypt(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &length,
            reinterpret_cast<const unsigned char*>(text.data()), text.size())
        <= 0)
        return engine::Result<std::string>::Fail("text too long for the key");
    out.resize(length);
    return Base64::Encode(out);
}

} // namespace server
