#pragma once
#include <cstdint>
#include <string_view>

namespace storyc {

// Ids derived from what the writer wrote (a label, or a line's own text), so
// recompiling gives the same ids and adding a line elsewhere renumbers nothing.
class StableId {
public:
    static uint32_t Hash(std::string_view key);
    // An id in [base, base + span).
    static int Make(std::string_view key, int base, int span);
};

} // namespace storyc
