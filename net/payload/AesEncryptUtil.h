#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "engine/core/Result.h"
#include "engine/json/Json.h"

// The payload cipher: AES-128 in ECB mode with PKCS#7 padding, the key being
// the MD5 digest of the payload key text, cipher text in standard Base64.
// Request payloads, the server bootstrap file and the story data files use it.
//
// The process-wide payload key comes from the settings (SetPayloadKey at
// start-up); the overloads taking a key serve the server and the tools.
class AesEncryptUtil {
public:
    using Key = std::array<uint8_t, 16>;

    // MD5 of the text's UTF-8 bytes: the cipher key of a payload key text.
    static Key GetHash(std::string_view inputString);

    static std::string Encrypt(std::string_view toEncrypt, const Key& key);
    // Fails with a readable reason for text that is not Base64, not whole
    // cipher blocks, wrongly padded (a wrong key, mostly) or not UTF-8.
    static engine::Result<std::string> Decrypt(std::string_view toDecrypt, const Key& key);

    // With the process-wide payload key; fail while no key is set.
    static engine::Result<std::string> Encrypt(std::string_view toEncrypt);
    static engine::Result<std::string> Decrypt(std::string_view toDecrypt);

    // Sets the process-wide key from the payload key text of the settings.
    // Empty text clears it.
    static void SetPayloadKey(std::string_view payloadKey);
    static bool HasPayloadKey();

    // A request record as it travels in the parameter "data": its compact
    // JSON (fields in declaration order), encrypted with the process key.
    template <class T>
    static engine::Result<std::string> EncryptRecord(const T& record) { return Encrypt(engine::json::Write(record)); }

    // The raw cipher without Base64, for callers that hold bytes.
    static std::string EncryptBytes(std::string_view plain, const Key& key);
    static engine::Result<std::string> DecryptBytes(std::string_view cipher, const Key& key);
};
