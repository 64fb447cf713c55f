#pragma once
#include <memory>
#include <string>
#include <string_view>

#include "engine/core/Result.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace server {

// The server's RSA key: decrypts the passwords the client encrypts with the
// public half (PKCS#1 v1.5, Base64), and makes fresh key pairs for init-settings.
class RsaPrivateKey {
public:
    static engine::Result<RsaPrivateKey> FromPem(std::string_view pem);
    static engine::Result<RsaPrivateKey> Generate(int bits);

    engine::Result<std::string> DecryptBase64(std::string_view base64) const;
    std::string PrivatePem() const;
    // Base64 of the DER SubjectPublicKeyInfo, the form the client's settings carry.
    std::string PublicKeyBase64() const;
    // For tests and tools: what the client does with the public key.
    static engine::Result<std::string> EncryptWithPublicKey(std::string_view publicKeyBase64, std::string_view text);

private:
    std::shared_ptr<EVP_PKEY> mKey;
};

} // namespace server
