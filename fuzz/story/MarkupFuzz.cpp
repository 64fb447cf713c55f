// The markup conversions on arbitrary text: no crash, and removing markup
// never makes a text longer.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "story/QznUtils.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::string_view text(reinterpret_cast<const char*>(data), size);
    std::string rich = QznUtils::ConverRichText(text);
    std::string normal = QznUtils::ConverNormalText(text);
    if (normal.size() > text.size())
        __builtin_trap();
    if (QznUtils::CaculateDilogLength(text) < 0)
        __builtin_trap();
    (void)QznUtils::HasDebris(text);
    (void)QznUtils::CaculateDilogLength(rich);
    return 0;
}
