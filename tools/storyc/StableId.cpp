#include "tools/storyc/StableId.h"

namespace storyc {

uint32_t StableId::Hash(std::string_view key)
{
    // FNV-1a: tiny, and fixed forever, which is what stable ids need.
    uint32_t h = 2166136261u;
    for (unsigned char c : key) {
        h ^= c;
        h *= 16777619u;
    }
    return h;
}

int StableId::Make(std::string_view key, int base, int span)
{
    return base + static_cast<int>(Hash(key) % static_cast<uint32_t>(span));
}

} // namespace storyc
