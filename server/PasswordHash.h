#pragma once
#include <string>
#include <string_view>

namespace server {

// Salted PBKDF2-HMAC-SHA256 password hashes, stored as
// "pbkdf2-sha256$<iterations>$<salt hex>$<hash hex>"; the password itself is never kept.
class PasswordHash {
public:
    static constexpr int Iterations = 120000;
    static std::string Make(std::string_view password, int iterations = Iterations);
    // Constant-time comparison against a stored hash; false for a malformed one.
    static bool Verify(std::string_view password, std::string_view stored);
    // Random bytes as lowercase hexadecimal (tokens, keys, salts).
    static std::string RandomHex(size_t bytes);
    static std::string Sha256Hex(std::string_view text);
};

} // namespace server
