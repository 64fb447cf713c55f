/*
 * Appends a text to the output as a quoted JSON string, escaping quotes, backslashes and control
 * characters.
 */
#include "engine/json/Json.h"

namespace engine::json {

void WriteString(std::string& out, std::string_view s)
{
    static const char* hex = "0123456789abcdef";
    out += '"';
    // Unsigned, since a signed char would make UTF-8 bytes from 0x80 up negative and so below
    // 0x20.
    for (unsigned char c : s) {
        switch (c) {
        case '"': out += "\\\""; break;
        case '\\': out += "\\\\"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\t': out += "\\t"; break;
        case '\b': out += "\\b"; break;
        case '\f': out += "\\f"; break;
        default:
            if (c < 0x20) {
                // Byte 0x1f gives the digits 1 and f, so 001f follows the u.
                out += "\\u00";
                out += hex[c >> 4];
                out += hex[c & 15];
            } else {
                out += static_cast<char>(c); // UTF-8 passes through
            }
        }
    }
    out += '"';
}

} // namespace engine::json
