#include "tools/storyc/Spelling.h"

#include <algorithm>

namespace storyc {

int EditDistance(std::string_view a, std::string_view b)
{
    // Optimal string alignment: a swap of two neighbours counts as one edit,
    // the commonest slip of a typist ("tiem").
    const size_t n = a.size(), m = b.size();
    std::vector<std::vector<int>> d(n + 1, std::vector<int>(m + 1));
    for (size_t i = 0; i <= n; ++i)
        d[i][0] = static_cast<int>(i);
    for (size_t j = 0; j <= m; ++j)
        d[0][j] = static_cast<int>(j);
    for (size_t i = 1; i <= n; ++i)
        for (size_t j = 1; j <= m; ++j) {
            int cost = a[i - 1] == b[j - 1] ? 0 : 1;
            d[i][j] = std::min({ d[i - 1][j] + 1, d[i][j - 1] + 1, d[i - 1][j - 1] + cost });
            if (i > 1 && j > 1 && a[i - 1] == b[j - 2] && a[i - 2] == b[j - 1])
                d[i][j] = std::min(d[i][j], d[i - 2][j - 2] + 1);
        }
    return d[n][m];
}

std::string NearestSpelling(std::string_view word, const std::vector<std::string_view>& known)
{
    if (word.empty())
        return {};
    std::string_view best;
    int bestDistance = 0;
    for (auto candidate : known) {
        if (candidate == word)
            return std::string(candidate);
        int distance = EditDistance(word, candidate);
        // Short words are near each other by chance: "at" is one edit from
        // "if". One slip is allowed up to four letters, two above.
        const size_t shorter = std::min(word.size(), candidate.size());
        const int allowed = shorter <= 4 ? 1 : 2;
        if (distance > allowed || distance >= static_cast<int>(candidate.size()))
            continue;
        if (best.empty() || distance < bestDistance) {
            best = candidate;
            bestDistance = distance;
        }
    }
    return std::string(best);
}

std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& known, std::string_view prefix,
    std::string_view suffix)
{
    std::string nearest = NearestSpelling(word, known);
    if (nearest.empty() || nearest == word)
        return {};
    return "; did you mean " + std::string(prefix) + nearest + std::string(suffix) + "?";
}

} // namespace storyc
