#include "net/payload/AesEncryptUtil.h"

#include <openssl/evp.h>
#include <simdjson.h>

#include <atomic>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>

#include "net/payload/Base64.h"

using engine::Result;

namespace {
struct CtxDeleter {
    void operator()(EVP_CIPHER_CTX* c) const { EVP_CIPHER_CTX_free(c); }
};
using CtxPtr = std::unique_ptr<EVP_CIPHER_CTX, CtxDeleter>;

// Fetched once: looking the algorithm up per call costs more than a small payload.
const EVP_CIPHER* Cipher()
{
    static EVP_CIPHER* cipher = EVP_CIPHER_fetch(nullptr, "AES-128-ECB", nullptr);
    return cipher;
}

// The key is set at start-up and read from worker threads too.
std::atomic<std::shared_ptr<const AesEncryptUtil::Key>> sKey;

bool IsUtf8(std::string_view s)
{
    return simdjson::validate_utf8(s.data(), s.size());
}
}

AesEncryptUtil::Key AesEncryptUtil::GetHash(std::string_view inputString)
{
    Key key {};
    unsigned int len = 0;
    EVP_Digest(inputString.data(), inputString.size(), key.data(), &len, EVP_md5(), nullptr);
    return key;
}

std::string AesEncryptUtil::EncryptBytes(std::string_view plain, const Key& key)
{
    std::string out;
    out.resize(plain.size() / 16 * 16 + 16);
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    int n1 = 0, n2 = 0;
    // With a fixed algorithm and key length these calls fail only when out of memory.
    if (!ctx || EVP_EncryptInit_ex2(ctx.get(), Cipher(), key.data(), nullptr, nullptr) != 1
        || EVP_EncryptUpdate(ctx.get(), reinterpret_cast<unsigned char*>(out.data()), &n1,
               reinterpret_cast<const unsigned char*>(plain.data()), static_cast<int>(plain.size())) != 1
        || EVP_EncryptFinal_ex(ctx.get(), reinterpret_cast<unsigned char*>(out.data()) + n1, &n2) != 1)
        std::abort();
    out.resize(static_cast<size_t>(n1 + n2));
    return out;
}

namespace {
// Decrypts in the buffer that holds the cipher bytes: a data file is large,
// and a second buffer of its size costs more than the cipher itself.
Result<std::string> DecryptInPlace(std::string buffer, const AesEncryptUtil::Key& key)
{
    if (buffer.empty() || buffer.size() % 16 != 0)
        return Result<std::string>::Fail("payload: cipher text of " + std::to_string(buffer.size()) + " bytes is not whole AES blocks");
    if (buffer.size() > static_cast<size_t>(INT32_MAX) - 16)
        return Result<std::string>::Fail("payload: cipher text too large");
    CtxPtr ctx(EVP_CIPHER_CTX_new());
    if (!ctx || EVP_DecryptInit_ex2(ctx.get(), Cipher(), key.data(), nullptr, nullptr) != 1)
        return Result<std::string>::Fail("payload: cannot set up the cipher");
    auto* data = reinterpret_cast<unsigned char*>(buffer.data());
    int n1 = 0, n2 = 0;
    // In place is safe here: the input is whole blocks.
    if (EVP_DecryptUpdate(ctx.get(), data, &n1, data, static_cast<int>(buffer.size())) != 1)
        return Result<std::string>::Fail("payload: decryption failed");
    if (EVP_DecryptFinal_ex(ctx.get(), data + n1, &n2) != 1)
        return Result<std::string>::Fail("payload: bad padding (wrong key or damaged data)");
    buffer.resize(static_cast<size_t>(n1 + n2));
    return buffer;
}
}

Result<std::string> AesEncryptUtil::DecryptBytes(std::string_view cipher, const Key& key)
{
    std::string buffer;
    // Spare room after the text lets the JSON reader parse a decrypted data
    // file in place instead of copying it.
    buffer.reserve(cipher.size() + simdjson::SIMDJSON_PADDING);
    buffer.assign(cipher);
    return DecryptInPlace(std::move(buffer), key);
}

std::string AesEncryptUtil::Encrypt(std::string_view toEncrypt, const Key& key)
{
    return Base64::Encode(EncryptBytes(toEncrypt, key));
}

Result<std::string> AesEncryptUtil::Decrypt(std::string_view toDecrypt, const Key& key)
{
    auto bytes = Base64::Decode(toDecrypt);
    if (!bytes)
        return Result<std::string>::Fail("payload: " + bytes.Error());
    auto plain = DecryptInPlace(std::move(bytes.Value()), key);
    if (!plain)
        return plain;
    // A wrong key passes the padding check about once in 256 tries; the
    // garbage it yields is then almost never UTF-8.
    if (!IsUtf8(plain.Value()))
        return Result<std::string>::Fail("payload: decrypted text is not UTF-8 (wrong key or damaged data)");
    return plain;
}

Result<std::string> AesEncryptUtil::Encrypt(std::string_view toEncrypt)
{
    auto key = sKey.load();
    if (!key)
        return Result<std::string>::Fail("payload: no payload key is set");
    return Encrypt(toEncrypt, *key);
}

Result<std::string> AesEncryptUtil::Decrypt(std::string_view toDecrypt)
{
    auto key = sKey.load();
    if (!key)
        return Result<std::string>::Fail("payload: no payload key is set");
    return Decrypt(toDecrypt, *key);
}

void AesEncryptUtil::SetPayloadKey(std::string_view payloadKey)
{
    if (payloadKey.empty())
        sKey.store(nullptr);
    else
        sKey.store(std::make_shared<const Key>(GetHash(payloadKey)));
}

bool AesEncryptUtil::HasPayloadKey() { return sKey.load() != nullptr; }
