#pragma once
#include <string>
#include <string_view>

#include "engine/core/Result.h"

// A fresh RSA key set in the forms the settings carry.
struct RsaKeySet {
    std::string publicKey;    // Base64 of the X.509 SubjectPublicKeyInfo
    std::string publicKeyXml; // <RSAKeyValue><Modulus>…</Modulus><Exponent>…</Exponent></RSAKeyValue>
    std::string privateKey;   // Base64 of the PKCS#8 PrivateKeyInfo
};

// RSA with PKCS#1 v1.5 padding for the account password. The client holds
// only the server's public key (a setting); the server decrypts with its
// private key. The key size is whatever the key has.
class RsaUtils {
public:
    // `publicKey` in either form: XML key-value text or Base64 SubjectPublicKeyInfo.
    // Fails for a content longer than the key takes (117 bytes for 1024 bits).
    static engine::Result<std::string> Encrypt(std::string_view content, std::string_view publicKey);
    // With the process-wide server key of the settings.
    static engine::Result<std::string> Encrypt(std::string_view content);
    static void SetPublicKey(std::string_view publicKey);
    static bool HasPublicKey();

    // Base64 SubjectPublicKeyInfo → XML key-value text (modulus, exponent,
    // unsigned big-endian without leading zero bytes, Base64, no whitespace).
    static engine::Result<std::string> PublicKeyToXml(std::string_view publicKey);

    // `privateKey` as Base64 PKCS#8 (or traditional) DER, or PEM text.
    static engine::Result<std::string> Decrypt(std::string_view base64Cipher, std::string_view privateKey);

    static engine::Result<RsaKeySet> GenerateKeySet(int bits = 1024);
};
