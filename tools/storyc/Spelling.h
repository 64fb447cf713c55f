#pragma once
// Near misses of the script's own words: a misspelt setting or flag is told
// apart from a word that merely is not one, and the error names what was meant.
#include <initializer_list>
#include <string>
#include <string_view>
#include <vector>

namespace storyc {

// Edits (insert, delete, replace, swap of neighbours) between two words.
int EditDistance(std::string_view a, std::string_view b);

// The known word nearest to `word` when it is close enough to be a typing
// slip of it (one edit in a short word, two in a longer one); empty otherwise.
std::string NearestSpelling(std::string_view word, const std::vector<std::string_view>& known);

// " (did you mean X?)" for the nearest known word, or nothing; `suffix` is
// written after the word ("=" for a setting).
std::string DidYouMean(std::string_view word, const std::vector<std::string_view>& known, std::string_view prefix = {},
    std::string_view suffix = {});

} // namespace storyc
