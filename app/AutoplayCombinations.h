#pragma once
// The combinations an auto-read run answers a multiple choice of `count`
// options with, by option index: two in either order, then all of them in
// order (the choice's screen takes no fewer than two; a lone option only
// when there is no other). Header-only: the explorer (tools/explore) reads a
// path's picks back with the same list.
#include <cstddef>
#include <vector>

inline std::vector<std::vector<size_t>> AutoplayCombinations(size_t count)
{
    std::vector<std::vector<size_t>> out;
    if (count == 1)
        out.push_back({ 0 });
    for (size_t i = 0; i < count; ++i)
        for (size_t j = i + 1; j < count; ++j) {
            out.push_back({ i, j });
            out.push_back({ j, i });
        }
    if (count > 2) {
        std::vector<size_t> all;
        for (size_t i = 0; i < count; ++i)
            all.push_back(i);
        out.push_back(all);
    }
    return out;
}
