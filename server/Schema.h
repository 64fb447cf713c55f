#pragma once
#include <vector>

namespace server {

// The versions of the store's schema this server knows, oldest first.
struct Schema {
    static const std::vector<int>& Versions();
    static int Latest();
};

} // namespace server
